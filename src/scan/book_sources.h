// The grouping of walked folders into books: every folder is one book,
// except that disc folders ("X CD1", "X CD2") under one parent merge into
// one book.
//
// Pure functions; the results own their data and refer to folders by their
// index in the walk's list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scan/folder_walk.h"

namespace tavro::scan {

struct DiscGroup {
  std::filesystem::path parent;  // the folder that holds the disc folders
  std::string base;              // as the first member found spells it
  std::vector<std::pair<std::uint32_t, std::size_t>> members;  // (disc, folder index)
};

struct DiscOf {
  std::filesystem::path parent;
  std::string base;
};

struct BookSource {
  std::vector<std::size_t> folders;  // in the order their files play
  std::optional<DiscOf> disc;        // empty for a single-folder book
};

// The groups of two discs or more, members sorted by disc, then folder index.
std::vector<DiscGroup> find_disc_groups(const std::vector<FolderScan>& folders);

// Scan order: every folder outside a group on its own, in walk order, then
// the groups in the order they were found.
std::vector<BookSource> book_sources(const std::vector<FolderScan>& folders);

// The folder a book lives in: the folder itself, or the discs' parent.
std::filesystem::path book_folder(const BookSource& source, const std::vector<FolderScan>& folders);

}  // namespace tavro::scan
