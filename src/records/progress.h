// ProgressMap: book id to whatever JSON value was stored for it (the page's
// listening place), in byte order of the ids; stored in progress.json as one
// object. Values keep their number kinds and hold object members in byte
// order of their keys. Plain value; the library state's lock guards it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "base/status.h"
#include "json/value.h"

namespace tavro::records {

inline constexpr char kProgressFile[] = "progress.json";

using ProgressMap = json::Value::Object;

std::string write_progress(const ProgressMap& map);
// One JSON object; a repeated id keeps the later value.
Result<ProgressMap> parse_progress(std::string_view text);
// progress.json of `data_folder`; a missing or unreadable file gives an
// empty map, and so does a refused one, which is first copied aside to
// progress.json.bad.
ProgressMap load_progress(const std::filesystem::path& data_folder);
// Writes progress.json of `data_folder` by the atomic save.
Status store_progress(const std::filesystem::path& data_folder, const ProgressMap& map);

}  // namespace tavro::records
