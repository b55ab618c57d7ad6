// ProgressMap: book id to whatever JSON value was stored for it (the page's
// listening place), in byte order of the ids; stored in progress.json as one
// object. Values keep their number kinds and hold object members in byte
// order of their keys. Plain value; the library state's lock guards it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "base/status.h"
#include "json/value.h"

namespace tavro::records {

inline constexpr char kProgressFile[] = "progress.json";

using ProgressMap = json::Value::Object;

// The most progress.json holds, so a damaged or planted file cannot make
// start-up allocate without bound. The places of PC books are bounded by
// the PC client (at most 100,000), the rest are the person's own; a store
// whose text would pass the cap is refused, so what is stored reads back.
inline constexpr std::size_t kProgressFileCap = std::size_t{256} << 20;

std::string write_progress(const ProgressMap& map);
// One JSON object; a repeated id keeps the later value.
Result<ProgressMap> parse_progress(std::string_view text);
// progress.json of `data_folder`; a missing or unreadable file gives an
// empty map, and so does a refused one, which is first copied aside to
// progress.json.bad, and one larger than `cap`, which is moved there unread.
ProgressMap load_progress(const std::filesystem::path& data_folder, std::size_t cap = kProgressFileCap);
// Writes progress.json of `data_folder` by the atomic save; refused, with
// the file left as it was, when the text would pass `cap`.
Status store_progress(const std::filesystem::path& data_folder, const ProgressMap& map,
                      std::size_t cap = kProgressFileCap);

}  // namespace tavro::records
