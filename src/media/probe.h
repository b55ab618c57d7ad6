// The media probe: the facts of one audio file, chosen by extension (the MP4
// family to the box reader, "mp3" to the MP3 reader; no other file is
// opened), its embedded cover, and the known-file cache in front of it.
//
// Read limits, per file: MP4, the top-level box headers up to "moov", "moov"
// itself up to kMaxMoovBytes and chapter title samples of 2 to 4095 bytes;
// MP3, the 10-byte tag header, the tag body up to kMaxId3TagBytes and at most
// kAudioSearchBytes of audio after the tag. Only regular files are opened.
//
// Stateless: every call opens, reads and closes its file, so calls may run on
// several threads at once. Nothing throws; an unreadable file gives the empty
// facts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "media/mp3_reader.h"
#include "media/mp4_reader.h"
#include "media/probed.h"
#include "records/known.h"

namespace tavro::media {

// The version written into every Known made here; older entries are probed again.
inline constexpr std::uint8_t kProbeVersion = 2;

Probed probe_file(const std::filesystem::path& path);

std::optional<Picture> probe_cover(const std::filesystem::path& path);

// The cached entry under the path's '/'-form key when its size and mtime
// match and its version is current, else the facts of a fresh probe. `known`
// is only read.
records::Known known_or_probe(const records::KnownMap& known, const std::filesystem::path& path, std::uint64_t size,
                              std::uint64_t mtime);

// Takes the probe result by value so that a fresh one moves its texts in.
records::Known known_from_probe(Probed probed, std::uint64_t size, std::uint64_t mtime);

}  // namespace tavro::media
