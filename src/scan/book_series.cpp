/*
 * Works out where a book sorts and which series it joins. relative_to_root cuts the folder down to
 * the names below its library root, path_key joins those names into the folder part of the sort
 * key, and book_place takes the series from tags, then from a series spelled in the album, title
 * or name, then from the top-level folder, building `order` as place, title and that key.
 */
#include "scan/book_series.h"

#include "base/path_form.h"
#include "base/path_within.h"
#include "scan/folder_path.h"
#include "scan/most_common.h"
#include "text/readable_name.h"
#include "text/series.h"
#include "text/windows_path.h"

namespace tavro::scan {
namespace fs = std::filesystem;

RootRelative relative_to_root(const fs::path& folder, const std::vector<std::string>& roots) {
  const std::string* best = nullptr;
  for (const std::string& root : roots) {
    if (!path_within(folder, native_path(root))) continue;
    // The >= lets a later root of equal text length replace an earlier one; length is counted in
    // bytes of the root text.
    if (best == nullptr || root.size() >= best->size()) best = &root;
  }
  std::vector<fs::path> names = path_names(folder);
  if (best == nullptr) return RootRelative{std::move(names), true};
  // For folder "/lib/Fantasy/Book" under root "/lib", the root has one name, so the result keeps
  // "Fantasy" and "Book".
  const std::size_t skip = path_names(native_path(*best)).size();
  names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(skip));
  return RootRelative{std::move(names), false};
}

std::string path_key(const fs::path& folder, const RootRelative& rel,
                     const std::optional<std::string>& disc_base) {
  std::string key;
  if (rel.whole) {
    key = text::readable_name(folder);
  } else {
    for (const fs::path& name : rel.names) {
      if (!key.empty()) key += '/';
      key += text::readable_name(name);
    }
  }
  // Names joined by '/', each as it reads: a '\' inside a name stays, so
  // "dup\one" does not sort as the folder "one" inside "dup".
  key += '/';
  if (disc_base) key += *disc_base;
  return key;
}

BookPlace book_place(const fs::path& folder, const std::optional<std::string>& disc_base,
                     std::string_view name, std::string_view title,
                     const std::vector<records::Known>& knowns,
                     const std::vector<std::string>& roots) {
  const RootRelative rel = relative_to_root(folder, roots);
  const std::string key = path_key(folder, rel, disc_base);
  auto with_place = [&](std::string_view place) {
    std::string order(place);
    order += ' ';
    order += title;
    order += ' ';
    order += key;
    return order;
  };

  const std::string tag_series = most_common(knowns, series_of);
  if (!tag_series.empty()) {
    const std::string place = most_common(knowns, place_in_series(tag_series));
    return BookPlace{tag_series, with_place(place)};
  }
  // Tried in this order, and the first text that parses as a series decides, so an album reading
  // beats the title and the name.
  for (const std::string& source :
       {most_common(knowns, album_of), std::string(title), std::string(name)}) {
    if (auto reading = text::parse_series(source, false)) {
      return BookPlace{reading->series, with_place(reading->place)};
    }
  }
  // The top-level folder under the root names the series; a disc group's
  // own folder is already one level down from the discs.
  const std::size_t needed = disc_base ? 1 : 2;
  std::string folder_series;
  if (rel.names.size() >= needed) folder_series = text::readable_name(rel.names.front());
  // With the names "Fantasy" and "Book" the series is "Fantasy"; a book directly under its root
  // gets none, and `order` is then the key alone.
  return BookPlace{folder_series, key};
}

}  // namespace tavro::scan
