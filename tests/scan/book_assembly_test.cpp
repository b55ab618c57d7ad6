/*
 * Table-driven tests for the rules that turn a folder's files and tags into one book: picking the
 * most common tag text, cleaning album names, and choosing title, author, series, order key and
 * cover, then clearing lone series and sorting books. Small helpers build inputs: tags() fills
 * only the tag fields a row varies, and book() makes a Book from id, series and order. Each row
 * calls one function and compares its string result, with SCOPED_TRACE naming the row that fails.
 * Cover tests write real files of given sizes into a TempTree, since the choice depends on what is
 * on disk.
 */
#include "scan/book_assembly.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/book_cover.h"
#include "scan/book_series.h"
#include "scan/book_title.h"
#include "scan/most_common.h"
#include "temp_tree.h"

namespace tavro::scan {
namespace {

namespace fs = std::filesystem;
using records::Book;
using records::Known;
using testing::TempTree;

// Arguments are taken by value and moved into the Known. The defaults leave the later fields
// empty, so a row can give only an album, or an empty album and an artist.
Known tags(std::string album, std::string artist = "", std::string title = "",
           std::string series = "", std::string spart = "") {
  Known k;
  k.album = std::move(album);
  k.artist = std::move(artist);
  k.title = std::move(title);
  k.series = std::move(series);
  k.spart = std::move(spart);
  return k;
}

// Ties are settled first by length and then by first appearance. For {"Bob","Ann","Ann","Bob"},
// both texts count 2 and both are 3 bytes, so "Bob", met first, wins. Trimming happens before
// counting: " Ann " and "Ann\t" count as two "Ann", but three "Bob" still win.
TEST(MostCommon, CountsTrimmedTextsAndPrefersTheShorterOnTies) {
  struct Row {
    const char* name;
    std::vector<std::string> artists;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"the text most files carry wins", {"B", "Anna Long", "Anna Long"}, "Anna Long"},
      {"equally common: the shorter wins", {"Anna Long", "Bo", "Anna Long", "Bo"}, "Bo"},
      {"equally common and long: the first met wins", {"Bob", "Ann", "Ann", "Bob"}, "Bob"},
      {"texts are trimmed before counting", {" Ann ", "Ann\t", "Bob", "Bob ", "Bob"}, "Bob"},
      {"empty texts are ignored", {"", " ", "", "Ann"}, "Ann"},
      {"no text at all gives the empty text", {"", "  "}, ""},
      {"bytes compare exactly: case counts", {"ann", "Ann", "Ann"}, "Ann"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Known> knowns;
    // Only the artist field is filled, so artist_of is the only key that sees any text.
    for (const std::string& a : row.artists) knowns.push_back(tags("", a));
    EXPECT_EQ(most_common(knowns, artist_of), row.expected);
  }
}

// album_base_of drops a trailing disc marker in brackets or after a blank. It keeps "Disc 1"
// whole, because removing the marker would leave nothing, and it leaves "Discovery 2" alone
// because that is no marker.
TEST(MostCommon, KeyFunctions) {
  EXPECT_EQ(album_base_of(tags("Ember Road (Disc 2)")), "Ember Road");
  EXPECT_EQ(album_base_of(tags("Ember Road CD 1")), "Ember Road");
  EXPECT_EQ(album_base_of(tags("Disc 1")), "Disc 1");  // the marker is all there is
  EXPECT_EQ(album_base_of(tags("Discovery 2")), "Discovery 2");
  // The series " Saga " matches "Saga" once trimmed, so its part "2" counts twice. The three "9"s
  // belong to "Other" and are never counted for "Saga", even though they are more common overall.
  const std::vector<Known> knowns = {tags("", "", "", "Saga", "2"), tags("", "", "", " Saga ", "2"),
                                     tags("", "", "", "Other", "9"), tags("", "", "", "Other", "9"),
                                     tags("", "", "", "Other", "9")};
  EXPECT_EQ(most_common(knowns, place_in_series("Saga")), "2");
  // A series that no file carries yields no part at all, so the result is the empty text.
  EXPECT_EQ(most_common(knowns, place_in_series("Nothing")), "");
}

// The rows show the markers "Abridged" and "Unabridged" removed in parentheses, square brackets or
// after " - ", in title or lower case but not in all capitals. Runs of blanks, including a tab and
// a no-break space, become one space. Trailing ": -" and " -:" are stripped, and in the nested
// case only one marker is removed.
TEST(CleanAlbum, DropsMarkersAndTidiesBlanks) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"Ember Road (Unabridged)", "Ember Road"},
      {"Ember Road [Unabridged]", "Ember Road"},
      {"Ember Road (unabridged)", "Ember Road"},
      {"Ember Road - Unabridged", "Ember Road"},
      {"Ember Road (Abridged)", "Ember Road"},
      {"Ember Road (UNABRIDGED)", "Ember Road (UNABRIDGED)"},
      {"Ember   Road\t\u00a0Two", "Ember Road Two"},
      {"Ember Road: -", "Ember Road"},
      {"Ember Road - Part 1 -:", "Ember Road - Part 1"},
      {"((Abridged)Abridged)", "(Abridged)"},
      {"  ", ""},
  };
  for (const auto& [in, out] : rows) {
    SCOPED_TRACE(in);
    EXPECT_EQ(clean_album(in), out);
  }
}

TEST(BookTitle, TagsWhenMeaningfulElseTheFolderName) {
  struct Row {
    const char* name;
    std::string folder;
    std::vector<Known> knowns;
    std::string title;
  };
  // Notes on the short-folder rows. The folder "01" is under three bytes, so a lone file's
  // meaningful title tag replaces it, while the generic "Track 1" does not. At three bytes, "Abc"
  // keeps the folder title.
  const std::vector<Row> rows = {
      {"a shorter folder name contained in the album wins", "Ember Road",
       {tags("Ember Road: A Novel")}, "Ember Road"},
      {"album markers are cleaned before comparing", "Ember Road by Mara Quill",
       {tags("Ember Road (Unabridged)")}, "Ember Road"},
      {"disc markers in albums count as one album", "x",
       {tags("Ember Road (Disc 1)"), tags("Ember Road (Disc 2)"), tags("Other")},
       "Ember Road"},
      {"an unrelated folder name does not replace the album", "Stuff",
       {tags("The Glass Orchard")}, "The Glass Orchard"},
      {"a generic album gives the folder title", "Ember Road",
       {tags("07", "", "A"), tags("07", "", "B")}, "Ember Road"},
      {"one file in a short folder takes its meaningful title tag", "01",
       {tags("", "", "Prologue")}, "Prologue"},
      {"one file whose title tag is generic keeps the folder title", "01",
       {tags("", "", "Track 1")}, "01"},
      {"a folder title of three bytes or more wins over the title tag", "Abc",
       {tags("", "", "Prologue")}, "Abc"},
      {"a folder name of noise only falls back to the name itself", "{2019}",
       {tags("")}, "{2019}"},
      {"the folder title reading drops an author", "Mara Quillon - The Glass Orchard",
       {tags("")}, "The Glass Orchard"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // knowns is index-aligned with the book's files; book_title receives only the folder name,
    // never a path.
    EXPECT_EQ(book_title(row.folder, row.knowns), row.title);
  }
}

// Fallback order: the most common artist tag, then the author read from an "Author - Title" folder
// name, then, only when there is exactly one file, the author in that file's name. In the third
// row only the file name counts, not the "/l/X" folders above it.
TEST(BookAuthor, TagsThenFolderNameThenTheOnlyFileName) {
  struct Row {
    const char* name;
    std::string folder;
    std::vector<std::string> files;
    std::vector<std::string> artists;
    std::string author;
  };
  const std::vector<Row> rows = {
      {"the most common artist tag", "Mara Quillon - X", {"a.mp3", "b.mp3"}, {"Ann", "Ann"}, "Ann"},
      {"else the folder's author", "Mara Quillon - X", {"a.mp3"}, {""}, "Mara Quillon"},
      {"else the one file's author", "X", {"/l/X/Ilse Marrow - Tale.mp3"}, {""}, "Ilse Marrow"},
      {"never a file's author when there are several", "X",
       {"Ilse Marrow - Tale.mp3", "b.mp3"}, {"", ""}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The file strings become paths, so a row may give a bare name or a full path.
    std::vector<fs::path> paths(row.files.begin(), row.files.end());
    std::vector<Known> knowns;
    for (const std::string& a : row.artists) knowns.push_back(tags("", a));
    EXPECT_EQ(book_author(row.folder, paths, knowns), row.author);
  }
}

// Series comes from a series tag, where the part is counted only among files of that series.
// Failing that it is read from a series spelled in the album, then the title, then the folder
// name, and last from the first folder below the root. The order key is the part, the title, and
// the folder relative to its root with a trailing separator. For a disc group it is the relative
// folder followed by the base, with no trailing separator.
TEST(BookPlace, SeriesAndOrder) {
  struct Row {
    const char* name;
    std::string folder;
    std::optional<std::string> disc_base;
    std::string title;
    std::vector<Known> knowns;
    std::vector<std::string> roots;
    std::string series;
    std::string order;
  };
  // Most rows share the single root "/lib"; the last rows pass their own roots to test how a root
  // is matched.
  const std::vector<std::string> roots = {"/lib"};
  const std::vector<Row> rows = {
      {"tag series and part", "/lib/Lantern Tales/The Second Lantern", {}, "The Second Lantern",
       {tags("", "", "", "Lantern Tales", "2")}, roots, "Lantern Tales",
       "2 The Second Lantern Lantern Tales/The Second Lantern/"},
      {"a tag series without part gives an order starting with a blank",
       "/lib/A/B", {}, "B", {tags("", "", "", "S")}, roots, "S", " B A/B/"},
      {"the part counts only from files of the chosen series", "/lib/B", {}, "B",
       {tags("", "", "", "S", "1"), tags("", "", "", "S", ""), tags("", "", "", "T", "7")}, roots,
       "S", "1 B B/"},
      {"a series spelled in the album", "/lib/X", {}, "Tallow Night",
       {tags("Tallow Night (The Quillfen Saga #2)")}, roots, "The Quillfen",
       "2 Tallow Night X/"},
      {"then in the title", "/lib/X", {}, "Ashen Tide [Marrowdeep Series, Vol. 4]", {tags("")},
       roots, "Marrowdeep", "4 Ashen Tide [Marrowdeep Series, Vol. 4] X/"},
      {"then in the folder name", "/lib/Y (Saga #3)", {}, "Y", {tags("")}, roots, "Saga",
       "3 Y Y (Saga #3)/"},
      {"without a series the top-level folder is one", "/lib/Lantern Tales/The Second Lantern",
       {}, "T", {tags("")}, roots, "Lantern Tales", "Lantern Tales/The Second Lantern/"},
      {"a book directly in a root has no folder series", "/lib/Solo", {}, "T", {tags("")}, roots,
       "", "Solo/"},
      {"a book that is the root itself", "/lib", {}, "T", {tags("")}, roots, "", "/"},
      {"a disc group's order carries its base as written", "/lib/Saga", "Ember Road", "T",
       {tags("")}, roots, "Saga", "Saga/Ember Road"},
      {"a disc group directly in a root has no folder series", "/lib", "Ember", "T", {tags("")},
       roots, "", "/Ember"},
      {"the longest root holding the folder wins", "/lib/a/b/c", {}, "T", {tags("")},
       {"/lib", "/lib/a", "/lib/a/"}, "b", "b/c/"},
      {"a root that only shares a prefix of bytes does not hold the folder",
       "/library/a/b", {}, "T", {tags("")}, {"/lib"}, "library", "/library/a/b/"},
      {"a root with a trailing separator", "/lib/a/b", {}, "T", {tags("")}, {"/lib/"}, "a",
       "a/b/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The folder's last path component stands in as its name, so "/lib" gives "lib". The roots
    // decide which part of the folder feeds the order key.
    const BookPlace place =
        book_place(row.folder, row.disc_base, fs::path(row.folder).filename().string(), row.title,
                   row.knowns, row.roots);
    EXPECT_EQ(place.series, row.series);
    // Example: "/lib/a/b/c" with roots "/lib", "/lib/a" and "/lib/a/" is held most closely by
    // "/lib/a/", which leaves "b/c/" and the series "b". "/library/a/b" is not inside "/lib", so
    // the whole path stays in the key and its first name, "library", becomes the series.
    EXPECT_EQ(place.order, row.order);
  }
}

// A picture whose name holds cover, front or folder, in any case, wins by list order whatever its
// size. Otherwise the largest picture over 8000 bytes wins, the later one on a tie. Files ending
// in .cue or .gif never count.
TEST(BookCover, NamedPicturesFirstThenTheLargestAboveTheLimit) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::size_t>> others;  // name, bytes
    std::string cover;
  };
  const std::vector<Row> rows = {
      {"a picture named like a cover wins even when small",
       {{"big.jpg", 90000}, {"Front.PNG", 10}}, "Front.PNG"},
      {"any name holding cover counts", {{"big.jpg", 90000}, {"my_Cover_art.webp", 10}},
       "my_Cover_art.webp"},
      {"folder.jpeg counts", {{"folder.jpeg", 1}}, "folder.jpeg"},
      {"the first named picture wins", {{"cover.jpg", 1}, {"front.jpg", 1}}, "cover.jpg"},
      {"else the largest picture", {{"a.jpg", 9000}, {"b.jpg", 12000}, {"c.png", 10000}}, "b.jpg"},
      {"the later of equally large ones", {{"a.jpg", 9000}, {"b.jpg", 9000}}, "b.jpg"},
      {"pictures of 8000 bytes or less are no cover", {{"a.jpg", 8000}, {"b.png", 20}}, ""},
      {"cue sheets and gifs are never covers", {{"cover.cue", 9000}, {"cover.gif", 9000}}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a fresh tree, so files from one row never sit beside another's.
    TempTree tree;
    std::vector<fs::path> others;
    for (const auto& [name, size] : row.others) others.push_back(tree.sized(name, size));
    // An empty expectation means no cover, compared as the empty text rather than as a path.
    EXPECT_EQ(book_cover(others), row.cover.empty() ? "" : tree.text(row.cover));
  }
  // A picture that can't be read is passed over by size.
  TempTree tree;
  // "gone.jpg" is never written, so its size can't be read. "small.jpg", at 8001 bytes, is just
  // over the limit and wins.
  EXPECT_EQ(book_cover({tree.path("gone.jpg"), tree.sized("small.jpg", 8001)}),
            tree.text("small.jpg"));
}

// knowns is index-aligned with files, and the result is the path of the first file whose Known
// says it carries a picture. When no file carries one, the result is the empty text.
TEST(CoverFile, FirstFileWithAPicture) {
  std::vector<records::BFile> files = {{"/a/1.mp3"}, {"/a/2.mp3"}, {"/a/3.mp3"}};
  std::vector<Known> knowns(3);
  EXPECT_EQ(cover_file(files, knowns), "");
  knowns[1].has_cover = true;
  knowns[2].has_cover = true;
  EXPECT_EQ(cover_file(files, knowns), "/a/2.mp3");
}

Book book(std::string id, std::string series, std::string order) {
  Book b;
  b.id = std::move(id);
  b.series = std::move(series);
  b.order = std::move(order);
  return b;
}

// Lone-series clearing compares names exactly: "X" (ids 1 and 3) is kept, while "Y" and the
// lower-case "x" each appear once and are cleared. The sort then orders by the order key, ignoring
// case and comparing digit runs by value, so "b 9" comes before "b 10". Equal keys keep input
// order: "A" stays before "a", and "b 9" before "B 9".
TEST(SeriesPassAndSort, LoneSeriesClearedThenNaturalStableOrder) {
  std::vector<Book> books = {book("1", "X", "b 10"), book("2", "Y", "b 9"), book("3", "X", "A"),
                             book("4", "", "a"), book("5", "x", "B 9")};
  clear_lone_series(books);
  sort_books(books);
  std::vector<std::string> got;
  for (const Book& b : books) got.push_back(b.id + ":" + b.series + ":" + b.order);
  EXPECT_EQ(got, (std::vector<std::string>{"3:X:A", "4::a", "2::b 9", "5::B 9", "1:X:b 10"}));
}

}  // namespace
}  // namespace tavro::scan
