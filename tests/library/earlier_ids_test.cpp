// Places stored under the id a book had while '\' in a folder's path was
// read as '/': they move to the book's own id only when they can be no
// other book's.

#include "library/earlier_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/book_id.h"

namespace tavro::library {
namespace {

// A book whose id is its folder with disc_base appended, as a disc group's "|x"; with no base, the
// id equals the folder.
records::Book book(std::string dir, std::string disc_base = {}) {
  records::Book b;
  b.dir = std::move(dir);
  b.id = b.dir + disc_base;
  return b;
}

// Sets id and folder separately, so the id need not begin with the folder.
records::Book downloaded(std::string id, std::string dir) {
  records::Book b;
  b.id = std::move(id);
  b.dir = std::move(dir);
  return b;
}

TEST(EarlierBookId, BackslashesOfTheFolderOnly) {
  struct Row {
    const char* name;
    records::Book book;
    std::string earlier;
  };
  // Only '\\' inside the folder part at the front of the id becomes '/'. Whatever follows the
  // folder, such as a base "|a\\b", stays as it was. An id that does not start with its folder
  // comes back unchanged.
  const Row rows[] = {
      {"a folder without '\\' keeps its id", book("/l/Plain Book"), "/l/Plain Book"},
      {"'\\' in a folder name", book("/l/dup\\one"), "/l/dup/one"},
      {"'\\' in a parent folder", book("/l/a\\b/c\\d"), "/l/a/b/c/d"},
      {"a disc group's folder", book("/l/set\\a", "|x"), "/l/set/a|x"},
      {"a disc group's base stays as it was", book("/l/p", "|a\\b"), "/l/p|a\\b"},
      {"an id that does not begin with its folder", downloaded("pc:7\\x", "/d/x"), "pc:7\\x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(scan::earlier_book_id(row.book.id, row.book.dir), row.earlier);
  }
}

// A place moves only when exactly one book has that earlier id, no book has it as its current id,
// and that book has no place under its current id yet. Otherwise the count stays 0 and progress is
// untouched.
TEST(MovePlacesToCurrentIds, OnlyWhenThePlaceCanBeNoOtherBooks) {
  struct Row {
    const char* name;
    std::vector<records::Book> books;
    std::string progress_before;
    std::string progress_after;
    std::size_t moved;
  };
  // In the disc group row, "/l/set\\a|x" has the earlier id "/l/set/a|x", so only that key moves.
  // "/l/set/a|y", which no book's earlier id names, stays. Entries that are not objects, and keys
  // of no book, are left alone.
  const Row rows[] = {
      {"a lone backslash folder takes the place of its earlier id",
       {book("/l/dup\\one")},
       R"({"/l/dup/one":{"t":5}})",
       R"({"/l/dup\\one":{"t":5}})", 1},
      {"beside the slash folder the place stays with the book of that id",
       {book("/l/dup\\one"), book("/l/dup/one")},
       R"({"/l/dup/one":{"t":5}})",
       R"({"/l/dup/one":{"t":5}})", 0},
      {"a place of its own is never replaced",
       {book("/l/dup\\one")},
       R"({"/l/dup/one":{"t":5},"/l/dup\\one":{"t":9}})",
       R"({"/l/dup/one":{"t":5},"/l/dup\\one":{"t":9}})", 0},
      {"two books with one earlier id: neither takes it",
       {book("/l/a\\b/c"), book("/l/a/b\\c")},
       R"({"/l/a/b/c":{"t":5}})",
       R"({"/l/a/b/c":{"t":5}})", 0},
      {"a disc group moves with its base",
       {book("/l/set\\a", "|x"), book("/l/Plain")},
       R"({"/l/Plain":{"t":1},"/l/set/a|x":{"t":5},"/l/set/a|y":{"t":6}})",
       R"({"/l/Plain":{"t":1},"/l/set/a|y":{"t":6},"/l/set\\a|x":{"t":5}})", 1},
      {"no place under the earlier id: nothing to move",
       {book("/l/dup\\one")},
       R"({"/l/other":{"t":5}})",
       R"({"/l/other":{"t":5}})", 0},
      {"ordinary books leave every place as it is",
       {book("/l/A"), book("/l/B", "|b")},
       R"({"/l/A":{"t":1},"/l/B|b":2,"/l/gone":3})",
       R"({"/l/A":{"t":1},"/l/B|b":2,"/l/gone":3})", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto progress = records::parse_progress(row.progress_before);
    ASSERT_TRUE(progress.ok());
    // The count returned is the number of places moved; progress is changed in place and then
    // written back for comparison.
    EXPECT_EQ(move_places_to_current_ids(row.books, *progress), row.moved);
    EXPECT_EQ(records::write_progress(*progress), row.progress_after);
  }
}

}  // namespace
}  // namespace tavro::library
