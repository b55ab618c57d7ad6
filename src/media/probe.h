// The media probe: the facts of one audio file, chosen by extension (the MP4
// family to the box reader, "mp3" to the MP3 reader; no other file is
// opened), and its embedded cover. The known-file cache in front of it
// belongs to the scan (scan/known_cache.h).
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

namespace tavro::media {

Probed probe_file(const std::filesystem::path& path);

std::optional<Picture> probe_cover(const std::filesystem::path& path);

}  // namespace tavro::media
