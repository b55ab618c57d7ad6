// The known-file cache in front of the media probe: a file whose size and
// modification time match its cached Known entry (of the current probe
// version) is not opened again; any other file is probed and its facts
// become a fresh entry.
//
// Stateless: the map is only read, so calls may run on several threads at
// once. Nothing throws; an unreadable file gives an entry of empty facts.
#pragma once

#include <cstdint>
#include <filesystem>

#include "media/probed.h"
#include "records/known.h"

namespace tavro::scan {

// The version written into every Known made here; older entries are probed again.
inline constexpr std::uint8_t kProbeVersion = 2;

// The cached entry under the path's '/'-form key when its size and mtime
// match and its version is current, else the facts of a fresh probe. `known`
// is only read.
records::Known known_or_probe(const records::KnownMap& known, const std::filesystem::path& path, std::uint64_t size,
                              std::uint64_t mtime);

// Takes the probe result by value so that a fresh one moves its texts in.
records::Known known_from_probe(media::Probed probed, std::uint64_t size, std::uint64_t mtime);

}  // namespace tavro::scan
