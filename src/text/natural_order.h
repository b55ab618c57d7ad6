// Natural order of names: digit runs compare by value, letter case is
// ignored (full Unicode lower-casing), and a Roman numeral after "part ",
// "book ", "volume ", "vol ", "disc " or "cd " counts as a number, so
// "Part II" equals "Part 2". Also the disc number at the end of a folder
// name, and the '/' form of a path.
//
// Ties: names whose keys are equal ("01 a", "1 A") compare equal, and the
// sorts here are stable, so such names keep the order they came in. The key
// order is a total preorder, so every comparator is a strict weak order.
//
// Pure functions, safe from any thread.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "text/readable_name.h"
#include "text/windows_path.h"

namespace tavro::text {

struct Token {
  enum class Kind { kNumber, kText };  // a number orders before text
  Kind kind = Kind::kText;
  std::uint64_t number = 0;  // 0 in a text token
  std::string text;          // lower case; empty in a number token

  friend bool operator==(const Token&, const Token&) = default;
};

using NaturalKey = std::vector<Token>;

NaturalKey natural_key(std::string_view name);
// The key of the path's file name; the empty key when it has none.
NaturalKey name_natural_key(std::string_view path);

bool natural_key_less(const NaturalKey& a, const NaturalKey& b);

// The same order as one byte string: a < b exactly when natural_key_less
// holds for the two names' keys. What the sorts below compare, since it is
// built with one allocation and compared with one memcmp.
struct NaturalSortKey {
  std::string bytes;
  friend bool operator<(const NaturalSortKey& a, const NaturalSortKey& b) { return a.bytes < b.bytes; }
};
NaturalSortKey natural_sort_key(std::string_view name);

struct DiscReading {
  std::string base;  // the name before the keyword, as written
  std::uint32_t disc = 0;
};

// "CD 2", "Disc 03", "Book (Disk 3)": the keyword disc, disk or cd, white
// space, then 1 to 3 digits at the end of the name.
std::optional<DiscReading> disc_number(std::string_view name);

// Every '\' becomes '/'; nothing else changes: the '/' form of a path text
// in Windows form. A local path's record form is in '/' form already, and
// its '\' is part of a name: ids and known-file keys use it as it is (ids
// once went through here, see scan::earlier_book_id).
std::string slash_path(std::string_view path);

// The overload for system paths. A template, so that a std::string or a
// string literal picks the text overload above instead of being ambiguous.
template <class P>
  requires std::same_as<P, std::filesystem::path>
NaturalKey name_natural_key(const P& path) {
  return name_natural_key(std::string_view(readable_name(path)));
}

// Stable sort by make_key(item), a NaturalKey or a NaturalSortKey. Each key
// is built once instead of once per comparison, since building one
// lower-cases the name.
template <class T, class MakeKey>
void stable_sort_by_natural_key(std::vector<T>& items, MakeKey make_key) {
  using Key = decltype(make_key(items.front()));
  std::vector<Key> keys;
  keys.reserve(items.size());
  for (const T& item : items) keys.push_back(make_key(item));
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) {
    if constexpr (std::is_same_v<Key, NaturalKey>) {
      return natural_key_less(keys[a], keys[b]);
    } else {
      return keys[a] < keys[b];
    }
  });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (std::size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

// Stable sort by the natural key of key_text(item).
template <class T, class KeyText>
void stable_sort_natural(std::vector<T>& items, KeyText key_text) {
  stable_sort_by_natural_key(items,
                             [&key_text](const T& item) { return natural_sort_key(key_text(item)); });
}

// Stable sort of system paths by the natural key of their last names ('/'
// alone separates names; a '\' is part of one).
void stable_sort_by_name(std::vector<std::filesystem::path>& paths);

}  // namespace tavro::text
