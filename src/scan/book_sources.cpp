#include "scan/book_sources.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "scan/folder_path.h"
#include "text/readable_name.h"
#include "text/windows_path.h"
#include "text/natural_order.h"
#include "text/unicode.h"

namespace tavro::scan {
namespace fs = std::filesystem;
namespace {

// Equal for two folders exactly when fs::path equality holds, which compares
// name by name ("a//b" equals "a/b"), and the lower-cased bases match: the
// root name, whether there is a root, each name after it, then the base,
// each followed by a NUL (which no name holds).
std::string group_key(const fs::path& parent, std::string_view lower_base) {
  std::string key = parent.root_name().native();
  key += parent.has_root_directory() ? "/" : "";
  key += '\0';
  for (const fs::path& name : parent.relative_path()) {
    key += name.native();
    key += '\0';
  }
  key += lower_base;
  return key;
}

}  // namespace

std::vector<DiscGroup> find_disc_groups(const std::vector<FolderScan>& folders) {
  std::vector<DiscGroup> groups;
  // Looked up by key instead of compared with every group so far: a library
  // holds hundreds of disc folders.
  std::unordered_map<std::string, std::size_t> group_of;
  for (std::size_t p = 0; p < folders.size(); ++p) {
    const auto reading = text::disc_number(text::readable_name(last_name(folders[p].dir)));
    if (!reading) continue;
    const fs::path parent = parent_folder(folders[p].dir);
    auto [slot, fresh] = group_of.try_emplace(group_key(parent, text::to_lower(reading->base)), groups.size());
    if (fresh) {
      groups.push_back(DiscGroup{parent, reading->base, {{reading->disc, p}}});
    } else {
      groups[slot->second].members.emplace_back(reading->disc, p);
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
