// A book's series and its sort key `order`: tags first, then a series
// spelled in the album, title or folder name, then the top-level folder
// under the book's library root.
//
// Pure functions; safe from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/known.h"

namespace tavro::scan {

struct BookPlace {
  std::string series;
  std::string order;
};

// The book folder's names below the longest root that holds it (the later
// root among equally long ones); all of its names when no root does.
// `whole` tells the second case.
struct RootRelative {
  std::vector<std::filesystem::path> names;
  bool whole = false;
};
RootRelative relative_to_root(const std::filesystem::path& folder,
                              const std::vector<std::string>& roots);

// The folder part of `order`: the relative path in '/' form, a '/', and the
// disc base for a disc group.
std::string path_key(const std::filesystem::path& folder, const RootRelative& rel,
                     const std::optional<std::string>& disc_base);

// `name` is the folder name or disc base the title came from; `title` the
// settled title; `disc_base` is set for a disc group.
BookPlace book_place(const std::filesystem::path& folder,
                     const std::optional<std::string>& disc_base, std::string_view name,
                     std::string_view title, const std::vector<records::Known>& knowns,
                     const std::vector<std::string>& roots);

}  // namespace tavro::scan
