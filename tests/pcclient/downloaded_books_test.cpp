// Download folders read back: which folders count, what marks them finished,
// and that only regular book.json files are read.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "pcclient/download_folder.h"
#include "pcclient/downloaded_books.h"
#include "pcbooks/pc_book_json.h"

namespace tavro::pcclient {
namespace {

namespace fs = std::filesystem;
using testing::ClientFixture;

// An empty data folder, with no downloads folder in it yet, gives an empty listing rather than an
// error.
TEST(DownloadedBooks, NoFolderYet) {
  ClientFixture f;
  EXPECT_TRUE(list_downloaded(f.data()).empty());
}

// Each row builds one folder under the downloads folder. A row with listed_done must come back
// under its book id with that done flag, and a row without one must not be listed. Done holds for
// a marker that is a file or a link to a file, but not for a folder or a dangling link. Book text
// with anything but blanks after the record, text cut short, or a missing book file leaves the
// folder out.
TEST(DownloadedBooks, WhichFoldersCountAndWhichAreDone) {
  ClientFixture f;
  const fs::path top = f.data() / kDownloadsFolder;
  struct Row {
    const char* folder;
    std::string book_json;  // empty: none written
    const char* done;       // "file", "folder", "link", "dangling", or none
    std::optional<bool> listed_done;  // nothing: left out
  };
  const Row rows[] = {
      {"unfinished", R"({"id":"u"})", nullptr, false},
      {"finished", R"({"id":"f","title":"F"})", "file", true},
      {"done is a folder", R"({"id":"d"})", "folder", false},
      {"done is a link to a file", R"({"id":"l"})", "link", true},
      {"done is a dangling link", R"({"id":"g"})", "dangling", false},
      {"array form, trailing blanks", "[\"a\"] \r\n\t", "file", true},
      {"named by hand", R"({"id":"h"})", "file", true},
      {"a second object after the record", R"({"id":"s"}{"id":"t"})", "file", std::nullopt},
      {"stray text after the record", R"({"id":"x"} x)", nullptr, std::nullopt},
      {"book.json cut short", R"({"id":"c")", "file", std::nullopt},
      {"no book.json", "", "file", std::nullopt},
  };
  std::map<std::string, bool> expected;  // id -> done
  for (const Row& row : rows) {
    const fs::path folder = top / row.folder;
    fs::create_directories(folder);
    // An empty book_json writes no book file, which is how the "no book.json" row gets a folder
    // without one.
    if (!row.book_json.empty()) fixtures::write_file(folder / kBookFile, row.book_json);
    const std::string done = row.done ? row.done : "";
    if (done == "file") fixtures::write_file(folder / kDoneMarker, "");
    if (done == "folder") fs::create_directory(folder / kDoneMarker);
    if (done == "link") {
      fixtures::write_file(folder / "target", "");
      // The link target is relative, so it resolves to the "target" file inside the same folder.
      fs::create_symlink("target", folder / kDoneMarker);
    }
    // Nothing named "missing" is ever created, so this link dangles.
    if (done == "dangling") fs::create_symlink("missing", folder / kDoneMarker);
    // The expected id comes from the same parser the listing uses, so the array-form row needs no
    // hard-coded id. The assert stops the test if a row meant to be listed fails to parse.
    if (row.listed_done) {
      auto book = pcbooks::parse_pc_book_text(row.book_json);
      ASSERT_TRUE(book.ok()) << row.folder;
      expected[book->id] = *row.listed_done;
    }
  }
  // A plain file at the top, even one holding valid book text, is not a book folder and must not
  // appear.
  fixtures::write_file(top / "a plain file", R"({"id":"p"})");

  std::map<std::string, bool> listed;
  for (const DownloadedBook& d : list_downloaded(f.data())) {
    // emplace reports false for an id already present, which catches a folder listed twice.
    EXPECT_TRUE(listed.emplace(d.book.id, d.done).second) << d.book.id;
  }
  EXPECT_EQ(listed, expected);
}

// An entry that the listing fails to deliver is passed over; the listing
// goes on with the entries after it.
TEST(DownloadedBooks, AnEntryTheListingCannotGiveIsSkipped) {
  ClientFixture f;
  const fs::path top = f.data() / kDownloadsFolder;
  for (const char* id : {"a", "b"}) {
    fixtures::write_file(top / id / kBookFile, std::string(R"({"id":")") + id + R"("})");
  }
  // The source yields a path, a failed entry, another path, and then nullopt to end the listing.
  std::vector<std::optional<Result<fs::path>>> listing = {
      Result<fs::path>(top / "a"), Result<fs::path>(Error{"Input/output error (os error 5)"}),
      Result<fs::path>(top / "b"), std::nullopt};
  std::size_t at = 0;
  const std::vector<DownloadedBook> found = list_downloaded_from([&] { return listing.at(at++); });
  std::vector<std::string> ids;
  for (const DownloadedBook& d : found) ids.push_back(d.book.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
  // The count equals the listing's size, so the source was read through its nullopt end, and
  // listing.at was never asked past it.
  EXPECT_EQ(at, listing.size());
}

TEST(DownloadedBooks, OnlyRegularBookFilesAreRead) {
  ClientFixture f;
  const fs::path folder = book_folder(f.data(), "fifo");
  fs::create_directories(folder);
  // A FIFO would block a plain open until a writer comes.
  ASSERT_EQ(::mkfifo((folder / kBookFile).c_str(), 0600), 0);
  // Here the book file's name is taken by a directory.
  fs::create_directories(book_folder(f.data(), "dir") / kBookFile);
  f.write(fs::path(kDownloadsFolder) / "ok" / kBookFile, R"({"id":"ok"})");
  std::vector<DownloadedBook> found = list_downloaded(f.data());
  // The FIFO and the directory are passed over without blocking, so only "ok" remains.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].book.id, "ok");
}

}  // namespace
}  // namespace tavro::pcclient
