/*
 * Name-level helpers over folder paths that ignore trailing separators.
 */
#include "scan/folder_path.h"

#include <string>

namespace tavro::scan {
namespace fs = std::filesystem;

namespace {

fs::path without_trailing_separators(const fs::path& path) {
  // A lone "/" is kept so the root stays a root.
  std::string s = path.native();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return fs::path(std::move(s));
}

}  // namespace

fs::path last_name(const fs::path& path) {
  return without_trailing_separators(path).filename();  // "/" gives ""
}

fs::path parent_folder(const fs::path& path) {
  const fs::path trimmed = without_trailing_separators(path);
  // Without this, "/" would give "/" as its own parent.
  if (!trimmed.has_filename()) return {};
  return trimmed.parent_path();
}

std::vector<fs::path> path_names(const fs::path& path) {
  std::vector<fs::path> names;
  // A trailing separator yields an empty part, dropped below along with ".".
  for (const fs::path& part : path.relative_path()) {
    if (!part.empty() && part != ".") names.push_back(part);
  }
  return names;
}

}  // namespace tavro::scan
