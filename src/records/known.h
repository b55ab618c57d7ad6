// Known: the cached facts of one audio file (probe result plus the size and
// modification time it was made for), and the known map stored in
// known.json: one object from the file's '/'-form path to its Known.
// Plain values; the library state's lock guards the map.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/status.h"

namespace tavro::records {

// One chapter mark of a file, written as the pair [start, title].
struct KnownChapter {
  double start = 0.0;  // seconds from the start of the file
  std::string title;
  bool operator==(const KnownChapter&) const = default;
};

struct Known {
  std::uint64_t size = 0;
  std::uint64_t mtime = 0;  // whole seconds since 1970-01-01 UTC
  double dur = 0.0;
  std::string title;
  std::string album;
  std::string artist;
  std::uint32_t track = 0;
  std::vector<KnownChapter> chapters;
  bool has_cover = false;
  std::string series;
  std::string spart;
  std::uint8_t v = 0;  // probe version; below 2 means "probe again"
  bool operator==(const Known&) const = default;
};

// Key: the file's full path with every '\' turned into '/'.
using KnownMap = std::unordered_map<std::string, Known>;

// The compact JSON object of the map, in the map's iteration order.
std::string write_known(const KnownMap& map);
// The map, or the reader's error. A repeated outer key keeps the later entry.
Result<KnownMap> parse_known(std::string_view text);
// known.json of `data_folder`; a missing, unreadable or refused file gives
// an empty map (see data_folder.h for why no copy is kept).
KnownMap load_known(const std::filesystem::path& data_folder);
// Writes known.json of `data_folder` by the atomic save.
Status store_known(const std::filesystem::path& data_folder, const KnownMap& map);

}  // namespace tavro::records
