#include "scan/book_sources.h"

#include <algorithm>

#include "scan/folder_path.h"
#include "text/windows_path.h"
#include "text/natural_order.h"
#include "text/unicode.h"

namespace tavro::scan {
namespace fs = std::filesystem;

std::vector<DiscGroup> find_disc_groups(const std::vector<FolderScan>& folders) {
  std::vector<DiscGroup> groups;
  std::vector<std::string> lower_bases;  // kept in step with groups
  for (std::size_t p = 0; p < folders.size(); ++p) {
    const auto reading = text::disc_number(text::path_text(last_name(folders[p].dir)));
    if (!reading) continue;
    const fs::path parent = parent_folder(folders[p].dir);
    const std::string lower_base = text::to_lower(reading->base);
    bool joined = false;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      // fs::path equality compares name by name, so "a//b" equals "a/b".
      if (groups[g].parent == parent && lower_bases[g] == lower_base) {
        groups[g].members.emplace_back(reading->disc, p);
        joined = true;
        break;
      }
    }
    if (!joined) {
      groups.push_back(DiscGroup{parent, reading->base, {{reading->disc, p}}});
      lower_bases.push_back(lower_base);
    }
  }
  std::erase_if(groups, [](const DiscGroup& g) { return g.members.size() < 2; });
  for (DiscGroup& g : groups) std::sort(g.members.begin(), g.members.end());
  return groups;
}

std::vector<BookSource> book_sources(const std::vector<FolderScan>& folders) {
  const std::vector<DiscGroup> groups = find_disc_groups(folders);
  std::vector<bool> in_group(folders.size(), false);
  for (const DiscGroup& g : groups) {
    for (const auto& member : g.members) in_group[member.second] = true;
  }
  std::vector<BookSource> sources;
  for (std::size_t p = 0; p < folders.size(); ++p) {
    if (!in_group[p]) sources.push_back(BookSource{{p}, std::nullopt});
  }
  for (const DiscGroup& g : groups) {
    BookSource source{{}, DiscOf{g.parent, g.base}};
    for (const auto& member : g.members) source.folders.push_back(member.second);
    sources.push_back(std::move(source));
  }
  return sources;
}

fs::path book_folder(const BookSource& source, const std::vector<FolderScan>& folders) {
  if (source.disc) return source.disc->parent;
  return folders[source.folders.front()].dir;
}

}  // namespace tavro::scan
