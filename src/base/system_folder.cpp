/*
 * Judges the path's text alone: after lexical normalization, the top folder under the root
 * decides.
 */
#include "base/system_folder.h"

#include <string_view>

namespace tavro {

bool in_system_folder(const std::filesystem::path& path) {
  if (!path.is_absolute()) return false;
  const std::filesystem::path normal = path.lexically_normal();
  auto part = normal.begin();
  // The first element is the root itself, so the top folder is the second; "/proc/../dev"
  // normalizes to "/dev" and counts.
  if (part == normal.end() || ++part == normal.end()) return false;  // "/" alone
  const std::string_view first = part->native();
  return first == "proc" || first == "sys" || first == "dev";
}

}  // namespace tavro
