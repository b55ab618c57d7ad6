/*
 * Splits each path into its names after the root, dropping empty and "." names, and holds when the
 * folder's names are a prefix of the path's.
 */
#include "base/path_within.h"

#include <vector>

namespace tavro {
namespace {

std::vector<std::filesystem::path> names_of(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> names;
  // For "/lib/a/" the relative part "lib/a/" yields "lib", "a" and an empty name, which is
  // dropped.
  for (const std::filesystem::path& part : path.relative_path()) {
    if (!part.empty() && part != ".") names.push_back(part);
  }
  return names;
}

}  // namespace

bool path_within(const std::filesystem::path& path, const std::filesystem::path& folder) {
  if (path.is_absolute() != folder.is_absolute()) return false;
  const auto names = names_of(path);
  const auto folder_names = names_of(folder);
  if (folder_names.size() > names.size()) return false;
  for (std::size_t i = 0; i < folder_names.size(); ++i) {
    if (names[i] != folder_names[i]) return false;
  }
  return true;
}

}  // namespace tavro
