/*
 * Tests scan_library, which walks the given roots, groups the audio files it finds into books,
 * asks a facts callback about the files it keeps and returns the books with a map of the files it
 * learned about. Harness stands in for that callback. It picks durations from words in the file
 * name and records each facts call and progress report, so a test can check both what the scan
 * asked and what it built. Each test lays its files out in a TempTree first. BareListing swaps in
 * a file system whose listing carries no metadata, to check that the scan then reads metadata
 * itself, file by file.
 */
#include "scan/scan_library.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "temp_tree.h"

namespace tavro::scan {
namespace {

namespace fs = std::filesystem;
using records::Book;
using records::Known;
using testing::TempTree;

// Sets the access and modification times of p to sec seconds plus nsec nanoseconds. A negative sec
// puts the time before 1970.
void set_mtime(const fs::path& p, time_t sec, long nsec) {
  const struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// One facts call as Harness saw it: the file's bare name rather than its path, with the size and
// whole-second mtime the scan passed.
struct Call {
  std::string name;
  std::uint64_t size;
  std::uint64_t mtime;
};

// Scans with a file_facts that records its calls and gives each file the
// duration its name asks for ("x_dur12.mp3" lasts 12 s; "nan" and "neg" too).
struct Harness {
  std::vector<Call> calls;
  // Each progress report as (done, total, file name), in the order the scan sent them.
  std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> progress;

  ScanResult scan(const std::vector<std::string>& roots) {
    return scan_library(
        roots,
        [this](const fs::path& path, std::uint64_t size, std::uint64_t mtime) {
          calls.push_back({path.filename().string(), size, mtime});
          Known k;
          const std::string name = path.filename().string();
          k.dur = 10;
          // The checks run in turn, so a name holding both "nan" and "neg" ends at -3. A name with
          // none of the words lasts 10.
          if (name.find("nan") != std::string::npos) k.dur = std::nan("");
          if (name.find("neg") != std::string::npos) k.dur = -3;
          if (name.find("zero") != std::string::npos) k.dur = 0;
          k.size = size;
          k.mtime = mtime;
          k.v = 2;
          return k;
        },
        [this](std::uint64_t done, std::uint64_t total, std::string_view file) {
          progress.emplace_back(done, total, std::string(file));
        });
  }
};

std::map<std::string, Book> by_id(const std::vector<Book>& books) {
  std::map<std::string, Book> out;
  for (const Book& b : books) out[b.id] = b;
  return out;
}

TEST(ScanLibrary, FilesFactsStartTimesIdsAndKnownMap) {
  TempTree tree;
  tree.sized("lib/Solo/02.mp3", 5);
  tree.sized("lib/Solo/1 nan.mp3", 3);
  tree.sized("lib/Solo/10 neg.mp3", 7);
  tree.sized("lib/Saga/Disc 2/b.mp3", 2);
  tree.sized("lib/Saga/Disc 1/a.mp3", 1);
  set_mtime(tree.path("lib/Solo/02.mp3"), 1'700'000'000, 999'999'999);
  set_mtime(tree.path("lib/Solo/1 nan.mp3"), -5, 500'000'000);  // before 1970

  Harness h;
  const ScanResult result = h.scan({tree.text("lib")});
  const auto books = by_id(result.books);
  const std::string lib = tree.text("lib");
  ASSERT_EQ(books.size(), 2u);

  const Book& solo = books.at(lib + "/Solo");
  EXPECT_EQ(solo.dir, lib + "/Solo");
  ASSERT_EQ(solo.files.size(), 3u);
  // Natural order by name; NaN and negative durations add nothing.
  EXPECT_EQ(solo.files[0].rel, "1 nan.mp3");
  EXPECT_TRUE(std::isnan(solo.files[0].dur));
  EXPECT_EQ(solo.files[0].size, 3u);
  // Traced: "1 nan.mp3" starts at 0. Its NaN leaves the running start at 0 for 02.mp3, whose 10
  // moves it to 10 for "10 neg.mp3". The -3 is not added, so Solo lasts 10.
  EXPECT_EQ(solo.files[0].start, 0);
  EXPECT_EQ(solo.files[1], (records::BFile{lib + "/Solo/02.mp3", "02.mp3", 10, 5, 0}));
  EXPECT_EQ(solo.files[2], (records::BFile{lib + "/Solo/10 neg.mp3", "10 neg.mp3", -3, 7, 10}));
  EXPECT_EQ(solo.dur, 10);

  // The two disc folders merge into one book whose id is the folder path with '|' appended, while
  // dir stays the plain path. rel keeps the disc folder, and the starts run 0 then 10, for a total
  // of 20.
  const Book& saga = books.at(lib + "/Saga|");
  EXPECT_EQ(saga.dir, lib + "/Saga");
  ASSERT_EQ(saga.files.size(), 2u);
  EXPECT_EQ(saga.files[0], (records::BFile{lib + "/Saga/Disc 1/a.mp3", "Disc 1/a.mp3", 10, 1, 0}));
  EXPECT_EQ(saga.files[1], (records::BFile{lib + "/Saga/Disc 2/b.mp3", "Disc 2/b.mp3", 10, 2, 10}));
  EXPECT_EQ(saga.dur, 20);
  EXPECT_EQ(saga.title, "Saga");

  // Facts are asked once per file with its size and floored mtime.
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> asked;
  for (const Call& c : h.calls) asked[c.name] = {c.size, c.mtime};
  EXPECT_EQ(h.calls.size(), 5u);
  EXPECT_EQ(asked.at("02.mp3"), (std::pair<std::uint64_t, std::uint64_t>{5, 1'700'000'000}));
  // An mtime of -5 s plus half a second lies before 1970 and reaches the facts call as 0. The
  // 999'999'999 ns above are likewise dropped.
  EXPECT_EQ(asked.at("1 nan.mp3"), (std::pair<std::uint64_t, std::uint64_t>{3, 0}));

  // The new known map holds exactly the books' files under '/' keys.
  EXPECT_EQ(result.known.size(), 5u);
  EXPECT_EQ(result.known.at(lib + "/Solo/02.mp3").mtime, 1'700'000'000u);
  EXPECT_EQ(result.known.count(lib + "/Saga/Disc 1/a.mp3"), 1u);
}

TEST(ScanLibrary, ProgressEveryTenthFileAndAtTheEnd) {
  struct Row {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> expected;
  };
  // Thirteen files in one book, probed in natural order 1 to 13, so the tenth probed is 10.mp3 and
  // the last is 13.mp3.
  std::vector<std::string> thirteen;
  for (int i = 1; i <= 13; ++i) thirteen.push_back("B/" + std::to_string(i) + ".mp3");
  // Twenty audio files in all, nine of them " (1)" copies. total counts all twenty, but only the
  // eleven originals are probed. So done reaches 10 at x.mp3 and 11 at y.mp3, never 20, and no end
  // report follows.
  std::vector<std::string> with_copies;
  for (int i = 1; i <= 9; ++i) {
    with_copies.push_back("B/" + std::to_string(i) + ".mp3");
    with_copies.push_back("B/" + std::to_string(i) + " (1).mp3");
  }
  with_copies.push_back("C/x.mp3");
  with_copies.push_back("C/y.mp3");
  const std::vector<Row> rows = {
      {"every tenth and the last", thirteen, {{10, 13, "10.mp3"}, {13, 13, "13.mp3"}}},
      {"copies removed: done stops below total, last report at the last tenth", with_copies,
       {{10, 20, "x.mp3"}}},
      {"fewer than ten files: only the last", {"B/1.mp3", "B/2.mp3"}, {{2, 2, "2.mp3"}}},
      {"no files: no report", {"B/x.txt"}, {}},
  };
  // A fresh tree and Harness per row keep calls and reports apart. A folder holding only a .txt
  // file yields no report at all.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempTree tree;
    for (const std::string& f : row.files) tree.file(f);
    Harness h;
    h.scan({tree.root().string()});
    EXPECT_EQ(h.progress, row.expected);
  }
}

// Two originals with their " (1)" copies: the copies get no facts call and no place in files or
// known. They only raise hidden_copies to 2.
TEST(ScanLibrary, CopiesAreNeitherProbedNorKeptButCounted) {
  TempTree tree;
  for (const char* f : {"D/01.mp3", "D/01 (1).mp3", "D/02.mp3", "D/02 (1).mp3"}) tree.sized(f, 4);
  Harness h;
  const ScanResult result = h.scan({tree.root().string()});
  ASSERT_EQ(result.books.size(), 1u);
  EXPECT_EQ(result.books[0].hidden_copies, 2u);
  ASSERT_EQ(result.books[0].files.size(), 2u);
  EXPECT_EQ(result.books[0].files[1].rel, "02.mp3");
  EXPECT_EQ(h.calls.size(), 2u);
  EXPECT_EQ(result.known.size(), 2u);
}

TEST(ScanLibrary, RootsInOrderAndUnreadableRootsSkipped) {
  TempTree tree;
  tree.file("one/A/x.mp3");
  tree.file("two/A/x.mp3");
  Harness h;
  // The missing root and the root that names a file add no book and do not stop the scan. "two"
  // and "one" each give a book A.
  const ScanResult result =
      h.scan({tree.text("two"), tree.text("missing"), tree.text("one"), tree.text("one/A/x.mp3")});
  ASSERT_EQ(result.books.size(), 2u);
  // Equal order keys ("A/") keep the walk order: root "two" first.
  EXPECT_EQ(result.books[0].id, tree.text("two/A"));
  EXPECT_EQ(result.books[1].id, tree.text("one/A"));
}

// Two disc folders given as separate roots share the base name Saga, so they form one book under
// their common parent lib. The id appends '|' and the lowercased base name, rel keeps the disc
// folder, and CD1 sorts first though CD2 was given first.
TEST(ScanLibrary, DiscFoldersThatAreRootsThemselvesFormOneBookOutsideEveryRoot) {
  TempTree tree;
  tree.file("lib/Saga CD1/a.mp3");
  tree.file("lib/Saga CD2/b.mp3");
  Harness h;
  const ScanResult result = h.scan({tree.text("lib/Saga CD2"), tree.text("lib/Saga CD1")});
  ASSERT_EQ(result.books.size(), 1u);
  const Book& b = result.books[0];
  EXPECT_EQ(b.id, tree.text("lib") + "|saga");
  EXPECT_EQ(b.dir, tree.text("lib"));
  // The parent lies under no root, so its whole path stands in the order key.
  EXPECT_EQ(b.order, tree.text("lib") + "/Saga");
  ASSERT_EQ(b.files.size(), 2u);
  EXPECT_EQ(b.files[0].rel, "Saga CD1/a.mp3");
  EXPECT_EQ(b.files[1].rel, "Saga CD2/b.mp3");
}

// Records carry such names in the record form, which leads back to the
// bytes; the title reads them as Windows-1252.
TEST(ScanLibrary, NamesThatAreNotUtf8KeepTheirBytesInTheRecords) {
  TempTree tree;
  tree.sized("B\xff/a\xfe.mp3", 6);
  Harness h;
  const ScanResult result = h.scan({tree.root().string()});
  ASSERT_EQ(result.books.size(), 1u);
  const Book& b = result.books[0];
  // The record form writes each byte that is not UTF-8 as the replacement character followed by
  // the byte's two hex digits: 0xFF in the folder, 0xFE in the name.
  EXPECT_EQ(b.id, tree.text("B") + "\xEF\xBF\xBD" "FF");
  EXPECT_EQ(b.files[0].rel, "a\xEF\xBF\xBD" "FE.mp3");
  EXPECT_EQ(b.title, "B\u00FF");
  EXPECT_EQ(b.files[0].size, 6u);  // the real path was used for I/O
  EXPECT_EQ(h.calls.at(0).size, 6u);
}

// A listing that gives no metadata, as another file system might: the scan
// must then read each file's metadata itself.
class BareListing : public FileSystem {
 public:
  // mutable so the const overrides can count.
  mutable int metadata_calls = 0;
  // Lists through the real file system, then drops each entry's metadata. A failed listing is
  // passed on unchanged.
  std::optional<std::vector<DirEntry>> list_folder(const fs::path& dir) const override {
    auto entries = FileSystem::list_folder(dir);
    if (entries) {
      for (DirEntry& e : *entries) e.meta.reset();
    }
    return entries;
  }
  std::optional<FileMeta> metadata(const fs::path& file) const override {
    ++metadata_calls;
    return FileSystem::metadata(file);
  }
};

TEST(ScanLibrary, ReadsMetadataItselfWhenTheListingGaveNone) {
  TempTree tree;
  tree.sized("B/1.mp3", 11);
  tree.sized("B/2.mp3", 22);
  tree.sized("B/gone.mp3", 1);
  set_mtime(tree.path("B/2.mp3"), 1'000'000, 0);
  BareListing bare;
  std::vector<std::uint64_t> sizes, mtimes;
  const ScanResult result = scan_library(
      {tree.root().string()},
      [&](const fs::path& path, std::uint64_t size, std::uint64_t mtime) {
        // Deleting gone.mp3 while 2.mp3 is probed shows that metadata is read per file after the
        // listing. gone.mp3 is still listed, its metadata read then fails, and its size arrives as
        // 0.
        if (path.filename() == "2.mp3") fs::remove(tree.path("B/gone.mp3"));
        sizes.push_back(size);
        mtimes.push_back(mtime);
        return Known{};
      },
      nullptr, bare);
  // One metadata read per listed file, three in all, counting the one that failed.
  EXPECT_EQ(bare.metadata_calls, 3);
  EXPECT_EQ(sizes, (std::vector<std::uint64_t>{11, 22, 0}));  // a file gone meanwhile counts 0
  EXPECT_EQ(mtimes[1], 1'000'000u);
  ASSERT_EQ(result.books.size(), 1u);
  EXPECT_EQ(result.books[0].files[2].size, 0u);
}

}  // namespace
}  // namespace tavro::scan
