// The library reply and measured file durations: what set_dur changes in the
// known map and the books, what it writes, and the series a book borrows from
// its PC twin.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/library_reply.h"
#include "library_fixture.h"
#include "base/file_bytes.h"

namespace tavro::app {
namespace {

using testing::LibraryFixture;
namespace fs = std::filesystem;

// Quiet NaN and the infinities serve twice below: as durations handed to set_file_duration, which
// must be refused, and as durations already stored in a book, which the layout must cope with.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Builds a book of three 100 s files laid end to end, so file i (from 0) starts at 100*i and the
// book lasts 300 s; a chapter sits in each file, file 3 holds a generated one (fourth field true)
// and a user one, and one chapter's file index 7 points past the three files.
records::Book three_file_book(const std::string& id, const std::string& folder) {
  records::Book b;
  b.id = id;
  b.title = "Three";
  b.dir = folder;
  for (int i = 0; i < 3; ++i) {
    records::BFile f;
    f.path = folder + "/" + std::to_string(i + 1) + ".mp3";
    f.rel = std::to_string(i + 1) + ".mp3";
    f.dur = 100;
    f.start = 100.0 * i;
    b.files.push_back(f);
  }
  b.chapters = {
      {0, "One", 0, false},
      {150, "Inside two", 1, false},
      {200, "Auto at three", 2, true},
      {250, "User in three", 2, false},
      {999, "Bad file index", 7, false},
  };
  b.dur = 300;
  return b;
}

// Gives every file path a known entry with that file's duration, so known and books agree before
// set_file_duration runs; a path used by several books ends up with one entry.
void put_books(LibraryFixture& f, std::vector<records::Book> books) {
  auto locked = f.state().lock();
  for (const records::Book& b : books) {
    for (const records::BFile& file : b.files) {
      records::Known k;
      k.dur = file.dur;
      locked->known[file.path] = k;
    }
  }
  locked->books = std::move(books);
}

// The fixture's data folder starts empty, so either file existing means set_file_duration saved.
bool files_written(const LibraryFixture& f) {
  return fs::exists(f.data() / "library.json") || fs::exists(f.data() / "known.json");
}

// Each unusable value must be refused with false and leave the book, the known entry and the data
// folder as they were; each row gets a fresh fixture so no earlier row's files are seen.
TEST(SetDur, UnusableDurationsChangeNothing) {
  struct Row {
    const char* name;
    double dur;
  };
  const Row rows[] = {{"zero", 0.0},  {"negative zero", -0.0}, {"minus one", -1.0},
                      {"NaN", kNaN},  {"infinity", kInf},      {"minus infinity", -kInf}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LibraryFixture f;
    records::Book b = three_file_book("/m/b", "/m/b");
    put_books(f, {b});
    EXPECT_FALSE(set_file_duration(f.state(), "/m/b/2.mp3", row.dur));
    EXPECT_EQ(f.state().lock()->books, std::vector<records::Book>{b});
    EXPECT_EQ(f.state().lock()->known.at("/m/b/2.mp3").dur, 100.0);
    EXPECT_FALSE(files_written(f));
  }
  // The same through the command, with JSON numbers of both kinds.
  for (const char* args : {R"({"path":"/m/b/2.mp3","dur":0})", R"({"path":"/m/b/2.mp3","dur":-1})",
                           R"({"path":"/m/b/2.mp3","dur":-0.0})"}) {
    // The command answers "null" for a refused duration just as for an accepted one, so only the
    // unchanged known entry and the absent files show the refusal; 0 and -1 arrive as JSON
    // integers, -0.0 as a fraction.
    SCOPED_TRACE(args);
    LibraryFixture f;
    put_books(f, {three_file_book("/m/b", "/m/b")});
    auto r = f.call("set_dur", args);
    EXPECT_EQ(r.text, "null");
    EXPECT_EQ(f.state().lock()->known.at("/m/b/2.mp3").dur, 100.0);
    EXPECT_FALSE(files_written(f));
  }
}

// The known entry always takes the new value, but the book takes it only when it differs from the
// stored 100 s by at least 0.5 s: 100.4 and 99.501 stay below, while 100.5 (exactly 0.5 away) and
// the tiny positive subnormal (about 100 away) go through.
TEST(SetDur, SmallDifferenceChangesOnlyKnown) {
  struct Row {
    const char* name;
    double dur;
    bool book_changes;
  };
  const Row rows[] = {
      {"0.4 s more", 100.4, false},
      {"0.499 s less", 99.501, false},
      {"exactly 0.5 s more", 100.5, true},
      {"subnormal", std::numeric_limits<double>::denorm_min(), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LibraryFixture f;
    put_books(f, {three_file_book("/m/b", "/m/b")});
    EXPECT_EQ(set_file_duration(f.state(), "/m/b/2.mp3", row.dur), row.book_changes);
    EXPECT_EQ(f.state().lock()->known.at("/m/b/2.mp3").dur, row.dur);
    EXPECT_EQ(f.state().lock()->books[0].files[1].dur, row.book_changes ? row.dur : 100.0);
    // A change to the known entry alone stays in memory; the data files appear only when a book
    // changed.
    EXPECT_EQ(files_written(f), row.book_changes);
  }
}

TEST(SetDur, MiddleFileLongerLaysTheBookOutAgain) {
  LibraryFixture f;
  put_books(f, {three_file_book("/m/b", "/m/b")});
  auto r = f.call("set_dur", R"({"path":"/m/b/2.mp3","dur":130})");
  EXPECT_EQ(r.text, "null");
  const records::Book& b = f.state().lock()->books[0];
  std::vector<double> starts;
  for (const records::BFile& file : b.files) starts.push_back(file.start);
  // Starts are the running sum of the durations before each file: 0, 100, then 100 + 130 = 230,
  // and the total is 100 + 130 + 100 = 330.
  EXPECT_EQ(starts, (std::vector<double>{0, 100, 230}));
  EXPECT_EQ(b.dur, 330);
  std::vector<double> times;
  for (const records::Chapter& c : b.chapters) times.push_back(c.t);
  // The user chapter in file 3 moves with its file; the generated one and the
  // one with no such file stay.
  EXPECT_EQ(times, (std::vector<double>{0, 150, 200, 280, 999}));
  EXPECT_EQ(f.state().lock()->known.at("/m/b/2.mp3").dur, 130);

  // Both files now hold the state in memory.
  auto library = tavro::read_file_bytes(f.data() / "library.json");
  ASSERT_TRUE(library);
  // The saved library.json must equal write_books of the books now in memory byte for byte, and
  // the library command must reply with that same text.
  const std::string stored = records::write_books(f.state().lock()->books);
  EXPECT_EQ(*library, stored);
  auto known = tavro::read_file_bytes(f.data() / "known.json");
  ASSERT_TRUE(known);
  EXPECT_EQ(records::parse_known(*known).value().at("/m/b/2.mp3").dur, 130);
  EXPECT_EQ(f.call("library").text, stored);
}

TEST(SetDur, WhichBooksAndFilesTakeIt) {
  // Two books share a file; a third lists it twice; a fourth does not have it.
  records::Book a = three_file_book("/m/a", "/m/shared");
  records::Book b = three_file_book("/m/b", "/m/shared");
  records::Book twice = three_file_book("/m/twice", "/m/shared");
  // Pointing the third file at the first file's path makes this book list the shared path twice.
  twice.files[2].path = twice.files[0].path;
  records::Book other = three_file_book("/m/o", "/m/o");
  LibraryFixture f;
  put_books(f, {a, b, twice, other});
  EXPECT_TRUE(set_file_duration(f.state(), "/m/shared/1.mp3", 50));
  const auto& books = f.state().lock()->books;
  EXPECT_EQ(books[0].files[0].dur, 50);
  EXPECT_EQ(books[0].files[1].start, 50);
  EXPECT_EQ(books[1].files[0].dur, 50);
  EXPECT_EQ(books[2].files[0].dur, 50);
  EXPECT_EQ(books[2].files[2].dur, 100) << "only the first file with the path";
  // Only the first file took 50, so the total is 50 + 100 + 100 = 250.
  EXPECT_EQ(books[2].dur, 250);
  EXPECT_EQ(books[3], other);
}

TEST(SetDur, OddStoredValues) {
  struct Row {
    const char* name;
    double stored;       // the middle file's stored duration
    double first_dur;    // the first file's stored duration
    double expect_third; // the third file's start afterwards
  };
  const Row rows[] = {
      {"NaN stored: the new value is taken", kNaN, 100, 200},
      {"negative first file counts as 0", 100.0, -5, 100},
      {"NaN first file counts as 0", 100.0, kNaN, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    records::Book b = three_file_book("/m/b", "/m/b");
    b.files[1].dur = row.stored;
    b.files[0].dur = row.first_dur;
    LibraryFixture f;
    put_books(f, {b});
    // The set value differs from 100 by 0.5 s or more only in the NaN row.
    double set = std::isnan(row.stored) ? 100.0 : 101.0;
    // A NaN stored duration does not hold the new value back, so in that row even 100, equal to
    // the laid-out value, is taken; the other rows set 101.
    EXPECT_TRUE(set_file_duration(f.state(), "/m/b/2.mp3", set));
    // A negative or NaN first file is laid out as 0 s, so the second file starts at 0 and, in
    // those rows, the third at 0 + 101 = 101.
    EXPECT_EQ(f.state().lock()->books[0].files[1].start, std::isnan(row.first_dur) || row.first_dur < 0 ? 0 : 100);
    EXPECT_EQ(f.state().lock()->books[0].files[2].start, row.expect_third + (set - 100.0));
  }
}

// The known entry is keyed by the path as the book holds it: a '\' is part
// of a name, so the file in "dup\one" and the one in "dup/one" keep their
// own entries and durations.
TEST(SetDur, KnownKeyIsThePathAsItIs) {
  LibraryFixture f;
  records::Book slash;
  slash.id = "/m/dup/one";
  slash.files.push_back({"/m/dup/one/1.mp3", "1.mp3", 10, 0, 0});
  records::Book backslash;
  backslash.id = "/m/dup\\one";
  backslash.files.push_back({"/m/dup\\one/1.mp3", "1.mp3", 10, 0, 0});
  {
    auto locked = f.state().lock();
    locked->known["/m/dup/one/1.mp3"] = records::Known{};
    locked->known["/m/dup\\one/1.mp3"] = records::Known{};
    locked->books = {slash, backslash};
  }
  // A default known entry holds 0 s; only the backslash entry and its book's file take 12, while
  // the slash entry keeps 0 and the slash book keeps 10.
  EXPECT_TRUE(set_file_duration(f.state(), "/m/dup\\one/1.mp3", 12));
  auto locked = f.state().lock();
  EXPECT_EQ(locked->known.at("/m/dup\\one/1.mp3").dur, 12);
  EXPECT_EQ(locked->known.at("/m/dup/one/1.mp3").dur, 0);
  EXPECT_EQ(locked->books[1].files[0].dur, 12);
  EXPECT_EQ(locked->books[0].files[0].dur, 10);
}

// Series and order are copied together, and only when the book's own series is empty, the twins
// map links its id to a pc id present in the list, and that pc has a series.
TEST(LibraryReply, SeriesBorrowedFromTwins) {
  auto book = [](std::string id, std::string series, std::string order) {
    records::Book b;
    b.id = std::move(id);
    b.series = std::move(series);
    b.order = std::move(order);
    return b;
  };
  auto pc = [](std::string id, std::string series, std::string order) {
    pcbooks::PcBook p;
    p.id = std::move(id);
    p.series = std::move(series);
    p.order = std::move(order);
    return p;
  };
  struct Row {
    const char* name;
    records::Book book;
    twins::TwinsMap twins;
    std::string series, order;
  };
  // p1 appears twice; the first row's expected "Saga 001" shows that the first p1 in the list is
  // the one used.
  std::vector<pcbooks::PcBook> pcs = {pc("p1", "Saga", "Saga 001"), pc("p2", "", "p2 order"),
                                      pc("p1", "Other", "second p1")};
  const Row rows[] = {
      {"empty series takes the twin's series and order", book("b", "", "own"), {{"b", "p1"}}, "Saga", "Saga 001"},
      {"own series is kept", book("b", "Mine", "own"), {{"b", "p1"}}, "Mine", "own"},
      {"twin without series changes nothing", book("b", "", "own"), {{"b", "p2"}}, "", "own"},
      {"twin id not in the list", book("b", "", "own"), {{"b", "p9"}}, "", "own"},
      {"no twin", book("b", "", "own"), {{"x", "p1"}}, "", "own"},
      {"no map", book("b", "", "own"), {}, "", "own"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<records::Book> books{row.book};
    borrow_twin_series(books, pcs, row.twins);
    EXPECT_EQ(books[0].series, row.series);
    EXPECT_EQ(books[0].order, row.order);
  }
}

TEST(LibraryReply, StoredBooksInOrderWithoutAPc) {
  LibraryFixture f;
  records::Book a = three_file_book("/m/z", "/m/z");
  records::Book b = three_file_book("/m/a", "/m/a");
  b.files[0].dur = kNaN;  // written as null, never a broken reply
  put_books(f, {a, b});
  auto r = f.call("library");
  EXPECT_TRUE(r.ok);
  // The reply keeps the stored order, /m/z before /m/a, and the NaN duration still gives text that
  // parse_books reads back.
  EXPECT_EQ(r.text, records::write_books({a, b}));
  auto back = records::parse_books(r.text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].id, "/m/z");
}

}  // namespace
}  // namespace tavro::app
