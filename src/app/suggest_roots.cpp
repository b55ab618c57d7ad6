/*
 * Turns common audiobook folder names into candidate paths, keeps those that exist, and gives them
 * to the page in record form. root_candidates only builds strings; existing_folders does the
 * file-system test and drops case-blind duplicates; suggested_roots chains the two with the home
 * folder taken from the environment and no drive letters.
 */
#include "app/suggest_roots.h"

#include <cstdlib>
#include <filesystem>

#include "base/path_form.h"
#include "text/ascii_case.h"
#include "text/unicode.h"


namespace tavro::app {
namespace {

constexpr std::string_view kDriveFolders[] = {"Audiobooks", "Audio Books", "AudioBooks", "Books"};
// Written with '/' and turned into the separator asked for.
constexpr std::string_view kHomeFolders[] = {"Audiobooks", "Music/Audiobooks", "Documents/Audiobooks",
                                             "Downloads/Audiobooks"};

// An unset variable, or one whose bytes are not valid UTF-8, counts as absent, so home_folder
// falls through to the next one.
const char* valid_env(const char* name) {
  const char* value = std::getenv(name);
  if (value && text::is_valid_utf8(value)) return value;
  return nullptr;
}

}  // namespace

std::vector<std::string> root_candidates(std::string_view drives, std::string_view home, char separator) {
  std::vector<std::string> out;
  for (char drive : drives) {
    for (std::string_view name : kDriveFolders) {
      std::string c(1, drive);
      c += ':';
      c += separator;
      c += name;
      out.push_back(std::move(c));
    }
  }
  for (std::string_view sub : kHomeFolders) {
    std::string c(home);
    c += separator;
    // Example: home "/home/a", separator '/' and sub "Music/Audiobooks" give
    // "/home/a/Music/Audiobooks"; with '\\' each '/' inside the sub becomes '\\'.
    for (char ch : sub) c += ch == '/' ? separator : ch;
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<std::string> existing_folders(const std::vector<std::string>& candidates) {
  std::vector<std::string> kept;
  for (const std::string& c : candidates) {
    std::error_code ec;
    // An error reading the status skips this candidate instead of failing the whole list.
    if (!std::filesystem::is_directory(std::filesystem::status(c, ec)) || ec) continue;
    bool seen = false;
    // Checks every kept entry, so the first spelling wins: "/x/Audiobooks" before "/x/AudioBooks"
    // keeps only the first.
    for (const std::string& k : kept) seen = seen || text::ascii_iequal(k, c);
    if (!seen) kept.push_back(c);
  }
  return kept;
}

std::string home_folder() {
  if (const char* profile = valid_env("USERPROFILE")) return profile;
  if (const char* home = valid_env("HOME")) return home;
  return "";
}

std::vector<std::string> suggested_roots() {
  std::vector<std::string> roots = existing_folders(root_candidates("", home_folder(), '/'));
  // A home folder's name may be any bytes; the page gets the record form.
  for (std::string& root : roots) root = path_form(std::string_view(root));
  return roots;
}

}  // namespace tavro::app
