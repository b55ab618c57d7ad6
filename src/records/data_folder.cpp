/*
 * data_folder reads HOME, falling back to the password database, and XDG_DATA_HOME.
 * data_folder_from then applies the choice rule. data_folder_or_exit ends the process when that
 * rule refuses, and create_data_folder makes the chosen folder.
 */
#include "records/data_folder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro::records {

Result<std::filesystem::path> data_folder_from(const char* xdg_data_home, const char* home) {
  // A relative XDG_DATA_HOME is invalid by the base-directory rules.
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
    return std::filesystem::path(xdg_data_home) / kIdentifier;
  }
  // For example, HOME=/home/a gives /home/a/.local/share/<identifier>.
  if (home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / ".local" / "share" / kIdentifier;
  }
  // Only a non-empty relative HOME is refused. A HOME that is unset or empty falls through to ".".
  if (home != nullptr && home[0] != '\0') {
    return Error{"HOME is not an absolute path (" + std::string(home) +
                 "): set it to your home folder, or set XDG_DATA_HOME to an absolute path"};
  }
  return std::filesystem::path(".");
}

Result<std::filesystem::path> data_folder() {
  const char* home = std::getenv("HOME");
  // An empty HOME is treated like an unset one.
  if (home == nullptr || home[0] == '\0') {
    // No HOME: the account's home from the password database.
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr) home = pw->pw_dir;
  }
  return data_folder_from(std::getenv("XDG_DATA_HOME"), home);
}

std::filesystem::path data_folder_or_exit() {
  Result<std::filesystem::path> folder = data_folder();
  if (folder) return std::move(folder).value();
  std::fprintf(stderr, "The data folder can't be found: %s\n", folder.error().message.c_str());
  std::exit(1);
}

void create_data_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  // If the existence check itself fails, it counts as absent and creation is attempted.
  if (std::filesystem::exists(folder, ec)) return;
  // The parents get the default rights. Only the last folder is made with 0700.
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  ::mkdir(folder.c_str(), 0700);
}

}  // namespace tavro::records
