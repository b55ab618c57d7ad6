/*
 * Tests import_positions, which reads each book's position file of the other player and records
 * the place in progress while the caller holds the library lock. It also tests
 * sabp_position_for_book, which picks the place for one book. A fixture builds one book with a
 * position file in a temporary folder. The tests check which existing entries may be replaced, how
 * the stored value is formed, which books are passed over for a later try, how sabp_done grows,
 * and that progress.json and settings.json are written only after an import. Two tests use files
 * written by a real JDK and are skipped without one.
 */
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixtures/java_position_files.h"
#include "json/reader.h"
#include "json/writer.h"
#include "library/import_positions.h"
#include "library_fixture.h"
#include "sabp/sabp_record.h"

namespace tavro::library {
namespace {

using testing::ForeignPlace;
using fixtures::TempFolder;
namespace fs = std::filesystem;

// A fixed play time in milliseconds, which must reappear unchanged as "at".
constexpr std::int64_t kPlayed = 1700000000123;
// The exact stored value for the default ForeignPlace with kPlayed: position 100 becomes the
// double t, speed stays 1.25, and src "sabp" marks the entry as imported. Its keys appear in
// alphabetical order.
const std::string kImported =
    R"({"at":1700000000123,"fin":false,"marks":[],"rel":"b.mp3","speed":1.25,"src":"sabp","t":100.0})";

// On a parse failure this records a test failure and returns a default Value, so the row still
// runs.
json::Value parse(const std::string& text) {
  auto v = json::parse_value(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : json::Value();
}

// Wall-clock milliseconds since 1970, used to bound an "at" that the import fills with the current
// time.
std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// One book with a position file in a fresh data folder.
struct OneBook {
  // Members are initialised in declaration order, so dir exists before state and book_dir are
  // built from it.
  TempFolder dir;
  std::shared_ptr<LibraryState> state = testing::empty_state(dir.path() / "data");
  // two_file_book uses the folder as the book's id, so stored() looks progress up by this path.
  std::string book_dir = (dir / "lib/Book").string();

  // The data folder is created before any import writes there. The book lists its one position
  // file in sabp.
  explicit OneBook(const ForeignPlace& place = {.last_played = kPlayed}) {
    std::filesystem::create_directories(dir.path() / "data");
    const std::string sabp = book_dir + "/position.sabp.dat";
    fixtures::write_file(sabp, testing::position_file_bytes(place));
    state->lock()->books.push_back(testing::two_file_book(book_dir, sabp));
  }
  // Returns the book's entry as JSON text, or "none" when there is no entry; it takes the state's
  // lock for the lookup.
  std::string stored() const {
    auto locked = state->lock();
    auto it = locked->progress.find(book_dir);
    return it == locked->progress.end() ? "none" : json::write_json(it->second);
  }
  // nullopt here means the file was never written.
  std::optional<std::string> file(const char* name) const { return fixtures::read_text(dir.path() / "data" / name); }
};

TEST(ImportPositions, ReplacesOnlyItsOwnPlacesAndOnlyWithForce) {
  // entry and done set up the state before the import. Without force, an id already in sabp_done
  // is never imported again. An existing entry is replaced only with force, and only when it is an
  // object whose src is exactly the string "sabp". A null value, a non-object, another case or a
  // non-string src all keep the entry.
  struct Row {
    const char* name;
    std::optional<std::string> entry;  // progress entry before the import
    bool done;                         // id already in sabp_done
    bool force;
    bool imported;
  } rows[] = {
      {"new book", std::nullopt, false, false, true},
      {"new book, forced", std::nullopt, false, true, true},
      {"removed after an import: not again without force", std::nullopt, true, false, false},
      {"removed after an import: again with force", std::nullopt, true, true, true},
      {"earlier import kept without force", R"({"src":"sabp","t":1})", true, false, false},
      {"earlier import replaced with force", R"({"src":"sabp","t":1})", true, true, true},
      {"user's place never replaced", R"({"rel":"a.mp3","src":"","t":5})", false, false, false},
      {"user's place never replaced, forced", R"({"rel":"a.mp3","src":"","t":5})", true, true, false},
      {"place without src, forced", R"({"rel":"a.mp3","t":5})", false, true, false},
      {"src in another case, forced", R"({"src":"SABP"})", false, true, false},
      {"src not a string, forced", R"({"src":1})", false, true, false},
      {"value not an object, forced", R"(["sabp"])", false, true, false},
      {"null value, forced", "null", false, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OneBook b;
    // Each setup step takes and releases the lock on its own.
    if (row.entry) b.state->lock()->progress[b.book_dir] = parse(*row.entry);
    if (row.done) b.state->lock()->settings.sabp_done = {b.book_dir};
    // The text before the import, which a refused row must leave untouched.
    const std::string before = b.stored();

    std::uint64_t count = 0;
    {
      // import_positions works under the held guard. The inner block ends the guard before
      // stored() locks again.
      auto locked = b.state->lock();
      count = import_positions(locked, row.force);
    }

    EXPECT_EQ(count, row.imported ? 1u : 0u);
    EXPECT_EQ(b.stored(), row.imported ? kImported : before);
    // sabp_done holds the book's id when it was imported or was already there, and stays empty
    // otherwise.
    EXPECT_EQ(b.state->lock()->settings.sabp_done,
              (row.imported || row.done) ? std::vector<std::string>{b.book_dir} : std::vector<std::string>{});
    // An import saves progress.json and settings.json; a refused row writes neither file.
    if (row.imported) {
      EXPECT_EQ(b.file("progress.json"), "{" + json::write_json(json::Value(b.book_dir)) + ":" + kImported + "}");
      EXPECT_EQ(b.file("settings.json"),
                R"({"roots":[],"sabp_done":[)" + json::write_json(json::Value(b.book_dir)) + "]}");
    } else {
      EXPECT_EQ(b.file("progress.json"), std::nullopt);
      EXPECT_EQ(b.file("settings.json"), std::nullopt);
    }
  }
}

// The speed is rounded to two decimals, half away from zero: 1.125 gives 1.13, and 2.999 gives
// 3.0, still printed as a double. State "finished" sets fin, the position becomes t, and a
// last_played of 0 makes "at" the time of the import.
TEST(ImportPositions, StoredValueFollowsThePlace) {
  struct Row {
    const char* name;
    ForeignPlace place;
    std::string want;  // "now" in place of the current time
  } rows[] = {
      {"speed 1.234 to two decimals", {.speed = 1.234f, .last_played = kPlayed},
       R"({"at":1700000000123,"fin":false,"marks":[],"rel":"b.mp3","speed":1.23,"src":"sabp","t":100.0})"},
      {"speed 2.999 rounds up to 3", {.speed = 2.999f, .last_played = kPlayed},
       R"({"at":1700000000123,"fin":false,"marks":[],"rel":"b.mp3","speed":3.0,"src":"sabp","t":100.0})"},
      {"speed half rounds away from zero", {.speed = 1.125f, .last_played = kPlayed},
       R"({"at":1700000000123,"fin":false,"marks":[],"rel":"b.mp3","speed":1.13,"src":"sabp","t":100.0})"},
      {"finished book", {.file_name = "a.mp3", .position = 3, .state = "finished", .last_played = kPlayed},
       R"({"at":1700000000123,"fin":true,"marks":[],"rel":"a.mp3","speed":1.25,"src":"sabp","t":3.0})"},
      {"no time given: now", {.last_played = 0},
       R"({"at":now,"fin":false,"marks":[],"rel":"b.mp3","speed":1.25,"src":"sabp","t":100.0})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OneBook b(row.place);
    // before and after bracket the import, so a current-time "at" must fall between them.
    const std::int64_t before = now_ms();
    {
      auto locked = b.state->lock();
      EXPECT_EQ(import_positions(locked, false), 1u);
    }
    const std::int64_t after = now_ms();
    std::string got = b.stored();
    if (row.want.find("now") != std::string::npos) {
      const json::Value* at = b.state->lock()->progress[b.book_dir].find("at");
      ASSERT_NE(at, nullptr);
      ASSERT_NE(at->as_int(), nullptr);
      EXPECT_GE(*at->as_int(), before);
      EXPECT_LE(*at->as_int(), after);
      // The number found is swapped for the word now, so the whole text can be compared with the
      // row.
      got.replace(got.find(std::to_string(*at->as_int())), std::to_string(*at->as_int()).size(), "now");
    }
    EXPECT_EQ(got, row.want);
  }
}

// Places that cannot be used leave progress, sabp_done and both files untouched, even with force,
// so these books are tried again on a later import. The rows are a file name the book does not
// have, and a position 2 s into the first file.
TEST(ImportPositions, BooksWithoutAUsablePlaceAreTriedAgainLater) {
  struct Row {
    const char* name;
    ForeignPlace place;
  } rows[] = {
      {"file not in the book", {.file_name = "zzz.mp3", .last_played = kPlayed}},
      {"first seconds of the first file", {.file_name = "a.mp3", .position = 2, .last_played = kPlayed}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OneBook b(row.place);
    {
      auto locked = b.state->lock();
      EXPECT_EQ(import_positions(locked, true), 0u);
      EXPECT_TRUE(locked->progress.empty());
      EXPECT_TRUE(locked->settings.sabp_done.empty());
    }
    EXPECT_EQ(b.file("progress.json"), std::nullopt);
    EXPECT_EQ(b.file("settings.json"), std::nullopt);
  }
  // Damaged, missing, oversized and blocking position files, and a book
  // without one, are passed over too; the import runs under the library
  // lock, so none of them may stall it.
  OneBook b;
  // Only five bytes are written. The explicit length keeps the NUL byte inside the view.
  fixtures::write_file(b.state->lock()->books[0].sabp[0], std::string_view("\xAC\xED\x00\x05\x73", 5));
  // This book lists a position file that is never written.
  b.state->lock()->books.push_back(testing::two_file_book((b.dir / "lib/Missing").string(), (b.dir / "lib/Missing/p.dat").string()));
  // No sabp_file is given, so this book's sabp stays empty.
  b.state->lock()->books.push_back(testing::two_file_book((b.dir / "lib/None").string()));
  const std::string big = (b.dir / "lib/Big/position.sabp.dat").string();
  fixtures::Bytes padded = testing::position_file_bytes({.last_played = kPlayed});
  // Zero bytes pad a valid file to one byte over sabp::kMaxPositionFileBytes, so its size alone
  // must turn it away.
  padded.resize(sabp::kMaxPositionFileBytes + 1, std::byte{0});
  fixtures::write_file(big, padded);
  b.state->lock()->books.push_back(testing::two_file_book((b.dir / "lib/Big").string(), big));
  const std::string fifo = (b.dir / "lib/Fifo/position.sabp.dat").string();
  fs::create_directories(b.dir.path() / "lib/Fifo");
  // Opening a FIFO for reading with no writer waits for one, so the import must pass this file
  // over rather than open it and block.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  b.state->lock()->books.push_back(testing::two_file_book((b.dir / "lib/Fifo").string(), fifo));
  auto locked = b.state->lock();
  // Even forced, none of the five books yields a place, including the first, whose file is now
  // damaged.
  EXPECT_EQ(import_positions(locked, true), 0u);
  EXPECT_TRUE(locked->progress.empty());
}

// The second book's id is already in sabp_done beside an unrelated id. Forced, it is imported and
// counted again, but sabp_done keeps a single copy of it, and only the new id is appended at the
// end.
TEST(ImportPositions, CountsEveryImportedBookAndAppendsIdsOnce) {
  OneBook b;
  const std::string other = (b.dir / "lib/Other").string();
  fixtures::write_file(other + "/position.sabp.dat", testing::position_file_bytes({.last_played = kPlayed}));
  b.state->lock()->books.push_back(testing::two_file_book(other, other + "/position.sabp.dat"));
  b.state->lock()->settings.sabp_done = {"/elsewhere", other};
  auto locked = b.state->lock();
  EXPECT_EQ(import_positions(locked, true), 2u);
  EXPECT_EQ(locked->settings.sabp_done, (std::vector<std::string>{"/elsewhere", other, b.book_dir}));
  EXPECT_EQ(locked->progress.size(), 2u);
}

// Position files written by the JDK itself: the speed is a Java float, the
// state an enum constant and the time a java.util.Date.
TEST(ImportPositions, PlacesFromJdkWrittenFiles) {
  // Ends the test here when no JDK can write the files.
  if (!fixtures::have_jdk()) GTEST_SKIP() << "no JDK installed";
  // The rows check the enum constant "FINISHED" setting fin, and a file named in another case
  // matching the book's file, with rel taking the book's spelling. They also check that a missing
  // time gives the current time.
  struct Row {
    const char* name;
    fixtures::JavaPositionFile file;  // `out` is set below
    std::string want;                 // "now" in place of the current time
  } rows[] = {
      {"started, speed 1.234", {.file_name = "b.mp3", .position = 100, .speed = 1.234, .last_played = "1700000000123"},
       R"({"at":1700000000123,"fin":false,"marks":[],"rel":"b.mp3","speed":1.23,"src":"sabp","t":100.0})"},
      {"finished, speed 2.999",
       {.file_name = "a.mp3", .position = 3, .speed = 2.999, .state = "FINISHED", .last_played = "1600000000000"},
       R"({"at":1600000000000,"fin":true,"marks":[],"rel":"a.mp3","speed":3.0,"src":"sabp","t":3.0})"},
      {"no time, file named in another case", {.file_name = "B.MP3", .position = 42, .speed = 1.0},
       R"({"at":now,"fin":false,"marks":[],"rel":"b.mp3","speed":1.0,"src":"sabp","t":42.0})"},
  };
  // All rows share one data folder; each row gets its own book folder "lib/Book i".
  TempFolder dir;
  fs::create_directories(dir.path() / "data");
  auto state = testing::empty_state(dir.path() / "data");
  std::vector<fixtures::JavaPositionFile> files;
  // Books are pushed in row order, so books[i] below is row i's book.
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const std::string book = (dir / ("lib/Book " + std::to_string(i))).string();
    files.push_back(rows[i].file);
    files.back().out = book + "/position.sabp.dat";
    state->lock()->books.push_back(testing::two_file_book(book, book + "/position.sabp.dat"));
  }
  // Every file is written in one call, before any import.
  ASSERT_TRUE(fixtures::write_java_position_files(files, dir.path() / "writer"));

  const std::int64_t before = now_ms();
  {
    auto locked = state->lock();
    // Without force, each of the three books is imported once.
    EXPECT_EQ(import_positions(locked, false), std::size(rows));
  }
  auto locked = state->lock();
  const std::int64_t after = now_ms();
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].name);
    // Looked up by the id of row i's book.
    const json::Value& v = locked->progress[locked->books[i].id];
    std::string got = json::write_json(v);
    if (rows[i].want.find("now") != std::string::npos) {
      const json::Value* at = v.find("at");
      ASSERT_TRUE(at != nullptr && at->as_int() != nullptr);
      EXPECT_GE(*at->as_int(), before);
      EXPECT_LE(*at->as_int(), after);
      const std::string ms = std::to_string(*at->as_int());
      got.replace(got.find(ms), ms.size(), "now");
    }
    EXPECT_EQ(got, rows[i].want);
  }
}

// Disc folders, each with its own JDK-written position file: the latest
// record wins and names its file inside its own disc folder.
TEST(ImportPositions, BookOfDiscFoldersTakesTheLatestJdkWrittenPlace) {
  if (!fixtures::have_jdk()) GTEST_SKIP() << "no JDK installed";
  TempFolder dir;
  const fs::path cd1 = dir / "Book/CD1/position.sabp.dat";
  const fs::path cd2 = dir / "Book/CD2/position.sabp.dat";
  // CD1's record has no play time; CD2's has one, so CD2's is the later one.
  ASSERT_TRUE(fixtures::write_java_position_files(
      {{.out = cd1, .file_name = "01.mp3", .position = 60, .speed = 4.0, .state = "NEW"},
       {.out = cd2, .file_name = "Chapter 03.MP3", .position = 754, .speed = 1.25, .last_played = "1700000000123"}},
      dir.path() / "writer"));
  // Three files of 600 s each, and sabp listing both disc files in order.
  records::Book book;
  book.id = "lib/Book|cd";
  // CD2's "Chapter 03.MP3" must match "CD2/chapter 03.mp3" despite the case, and not CD1's file of
  // the same name.
  for (const char* rel : {"CD1/Chapter 01.mp3", "CD1/Chapter 03.mp3", "CD2/chapter 03.mp3"}) {
    records::BFile f;
    f.rel = rel;
    f.dur = 600;
    book.files.push_back(f);
  }
  book.sabp = {cd1.string(), cd2.string()};
  // The chosen place comes from CD2's record.
  const std::optional<SabpPlace> got = sabp_position_for_book(book);
  ASSERT_TRUE(got);
  // Index 2 is the third file, the one in CD2.
  EXPECT_EQ(got->file, 2u);
  EXPECT_EQ(got->t, 600);  // 754 s, held to the file's length
  // The speed of the chosen record is kept as given.
  EXPECT_EQ(got->speed, 1.25);
  EXPECT_EQ(got->at, 1700000000123);
  EXPECT_FALSE(got->fin);
}

}  // namespace
}  // namespace tavro::library
