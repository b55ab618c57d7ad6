// Settings: the library folders and the ids of books whose foreign place was
// imported, stored in settings.json as {"roots":[...],"sabp_done":[...]}.
// Plain value; the library state's lock guards it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace tavro::records {

inline constexpr char kSettingsFile[] = "settings.json";

struct Settings {
  std::vector<std::string> roots;      // in the order they were added
  std::vector<std::string> sabp_done;  // only appended to
  bool operator==(const Settings&) const = default;
};

std::string write_settings(const Settings& settings);
// The record in object or array form, or the reader's error.
Result<Settings> parse_settings(std::string_view text);
// settings.json of `data_folder`; a missing or unreadable file gives empty
// lists, and so does a refused one, which is first copied aside to
// settings.json.bad.
Settings load_settings(const std::filesystem::path& data_folder);
// Writes settings.json of `data_folder` by the atomic save.
Status store_settings(const std::filesystem::path& data_folder, const Settings& settings);

}  // namespace tavro::records
