/*
 * Tests how book_sources turns walked folders into books: each folder is its own book, unless its
 * name is a base plus a disc marker shared with siblings under the same parent, in which case the
 * siblings merge into one group. The group helper gives each folder one audio file, runs
 * book_sources and renders each book as its id plus the indices of its folders, so a row checks
 * the id form and the merge together. A lone folder's id is its path, and a group's id is its
 * parent, a bar, and the lower-cased base.
 */
#include "scan/book_sources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/book_id.h"

namespace tavro::scan {
namespace {

namespace fs = std::filesystem;

// Each book as "id <- folder, folder" with folder indices.
std::vector<std::string> group(const std::vector<std::string>& dirs) {
  std::vector<FolderScan> folders;
  // Every folder gets one audio file, so none is skipped for being empty.
  for (const std::string& d : dirs) folders.push_back(FolderScan{fs::path(d), {"x.mp3"}, {}});
  std::vector<std::string> out;
  for (const BookSource& source : book_sources(folders)) {
    // book_folder picks the folder the book's id is built from, and the indices list which walked
    // folders feed it, in disc order.
    std::string line = book_id(source, book_folder(source, folders)) + " <-";
    for (std::size_t i : source.folders) line += " " + std::to_string(i);
    out.push_back(line);
  }
  return out;
}

struct GroupRow {
  const char* name;
  std::vector<std::string> dirs;  // in walk order
  std::vector<std::string> books; // in scan order
};

TEST(BookSources, MergesDiscFoldersUnderOneParent) {
  // Discs sort by number, so "X CD10", "X CD2" and "X CD9" give folders 1, 2, 0, and equal numbers
  // keep walk order. Single books come first in walk order, then groups in the order they were
  // made. "/l//m" and "/l/m" are the same parent, compared name by name, while the relative "l/m"
  // differs. A name with an invalid byte still becomes an id in converted text form.
  const std::vector<GroupRow> rows = {
      {"a lone disc folder stays a book of its own",
       {"/lib/Book CD1"},
       {"/lib/Book CD1 <- 0"}},
      {"bases compare lower-cased; the id lower-cases the first spelling",
       {"/lib/Ember Road CD1", "/lib/ember road cd2"},
       {"/lib|ember road <- 0 1"}},
      {"discs ordered by number, not by name or walk order",
       {"/lib/X CD10", "/lib/X CD2", "/lib/X CD9"},
       {"/lib|x <- 1 2 0"}},
      {"a folder with audio and its disc sub-folders gives two books with one folder",
       {"/lib/Saga", "/lib/Saga/Disc 1", "/lib/Saga/Disc 2"},
       {"/lib/Saga <- 0", "/lib/Saga| <- 1 2"}},
      {"same base under different parents does not merge",
       {"/a/X CD1", "/b/X CD2"},
       {"/a/X CD1 <- 0", "/b/X CD2 <- 1"}},
      {"single books first in walk order, then groups in creation order",
       {"/l/B CD1", "/l/Plain", "/l/A CD1", "/l/B CD2", "/l/A CD2", "/l/Other"},
       {"/l/Plain <- 1", "/l/Other <- 5", "/l|b <- 0 3", "/l|a <- 2 4"}},
      {"two bases under one parent make two groups",
       {"/l/Book (Disk 1)", "/l/Book (Disk 2)", "/l/Saga - CD 01", "/l/Saga - CD 02"},
       {"/l|book <- 0 1", "/l|saga <- 2 3"}},
      {"equal disc numbers keep folder order",
       {"/l/X CD1", "/l/X Disc 1"},
       {"/l|x <- 0 1"}},
      {"names that are no disc names never group",
       {"/l/Discovery 2", "/l/Discovery 3", "/l/ABCD 1", "/l/ABCD 2"},
       {"/l/Discovery 2 <- 0", "/l/Discovery 3 <- 1", "/l/ABCD 1 <- 2", "/l/ABCD 2 <- 3"}},
      {"a trailing separator on a folder does not change its parent or name",
       {"/l/X CD1/", "/l/X CD2"},
       {"/l|x <- 0 1"}},
      {"a backslash is part of a name, so each folder keeps an id of its own",
       {"/l/dup\\one", "/l/dup/one", "/l/set\\a/X CD1", "/l/set\\a/X CD2", "/l/set/a/X CD1", "/l/set/a/X CD2"},
       {"/l/dup\\one <- 0", "/l/dup/one <- 1", "/l/set\\a|x <- 2 3", "/l/set/a|x <- 4 5"}},
      {"ids of other names are their folders as they are",
       {"/l/Caf\xE9", "/l/A - B (2001)", "/l/C:x"},
       {"/l/Caf\uFFFDE9 <- 0", "/l/A - B (2001) <- 1", "/l/C:x <- 2"}},
      {"parents compare name by name, not as text",
       {"/l//m/X CD1", "/l/m/X CD2", "l/m/X CD3"},
       {"l/m/X CD3 <- 2", "/l//m|x <- 0 1"}},
  };
  for (const GroupRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(group(row.dirs), row.books);
  }
}

TEST(BookSources, GroupKeepsTheFirstSpellingOfItsBase) {
  std::vector<FolderScan> folders = {{"/l/EMBER cd2", {}, {}}, {"/l/Ember CD1", {}, {}}};
  // Called directly, find_disc_groups keeps the base as the first member folder spells it, "EMBER"
  // from "EMBER cd2". Its members are (disc number, folder index) pairs sorted by number, so disc
  // 1 is folder 1.
  const auto groups = find_disc_groups(folders);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].base, "EMBER");
  EXPECT_EQ(groups[0].parent, fs::path("/l"));
  EXPECT_EQ(groups[0].members,
            (std::vector<std::pair<std::uint32_t, std::size_t>>{{1, 1}, {2, 0}}));
}

}  // namespace
}  // namespace tavro::scan
