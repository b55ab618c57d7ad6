/*
 * Checks how sabp_position_for_book turns a book's listed position files into one place: which
 * record is chosen, which of the book's files it names, and how time, speed, last-played and
 * finished come out. Each table row writes its position files into a fresh temporary folder
 * through make_book, runs the lookup, and compares the result field by field in expect_place. Two
 * more tests show that a FIFO in the list is passed over without blocking, and that a lookup
 * leaves a position file's bytes and write time unchanged.
 */
#include "library/sabp_place.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/position_stream.h"
#include "fixtures/temp_folder.h"
#include "sabp/sabp_record.h"

namespace tavro::library {
namespace {

using namespace fixtures;
using sabp::kMaxPositionFileBytes;
using sabp::read_sabp_positions;

// A position file as the book lists it; one without bytes stays in the list but is absent on disk.
struct PositionFile {
  std::string rel;                                  // under the temporary folder
  std::optional<Bytes> bytes;  // none: listed but never written
};

// One table case; an empty expected means the lookup must return nothing.
struct PlaceRow {
  std::string name;
  std::string id;
  std::vector<std::pair<std::string, double>> files;  // rel, dur
  std::vector<PositionFile> positions;
  std::optional<SabpPlace> expected;
};

// Takes state before last-played and speed, while position_stream takes speed, state, last-played,
// so the call reorders them; the defaults make an unfinished record at normal speed last played at
// 1000.
Bytes P(std::string file, std::int64_t pos, std::string state = "started",
                            std::int64_t last = 1000, double speed = 1.0) {
  return position_stream({std::move(file), pos, speed, std::move(state), last});
}

// Yields a truncated record; the "cut" row shows such a file is passed over despite its later
// last-played time of 5000.
Bytes without_last_byte(Bytes bytes) {
  bytes.pop_back();
  return bytes;
}

// file is an index into the book's files, t the time within that file, at the last-played value,
// fin whether finished.
SabpPlace place(std::size_t file, double t, double speed, std::int64_t at, bool fin) {
  return SabpPlace{file, t, speed, at, fin};
}

// Only position files are written; audio files get a path under the folder but nothing on disk.
// Position paths go into book.sabp in row order, which the tie rows depend on.
records::Book make_book(const TempFolder& dir, const PlaceRow& row) {
  records::Book book;
  book.id = row.id;
  for (const auto& [rel, dur] : row.files) {
    records::BFile f;
    f.rel = rel;
    f.dur = dur;
    f.path = (dir.path() / rel).string();
    book.files.push_back(f);
  }
  for (const PositionFile& p : row.positions) {
    const auto path = dir.path() / p.rel;
    if (p.bytes) dir.write(p.rel, *p.bytes);
    book.sabp.push_back(path.string());
  }
  return book;
}

void expect_place(const std::optional<SabpPlace>& got, const std::optional<SabpPlace>& want) {
  // A failed ASSERT returns from this helper only, so an empty want is never dereferenced below;
  // the message shows what came back.
  ASSERT_EQ(got.has_value(), want.has_value()) << (got ? "got file " + std::to_string(got->file) : "got none");
  if (!got) return;
  EXPECT_EQ(got->file, want->file);
  EXPECT_EQ(got->t, want->t);
  EXPECT_EQ(got->speed, want->speed);
  EXPECT_EQ(got->at, want->at);
  EXPECT_EQ(got->fin, want->fin);
}

const std::string kPos = "Book/position.sabp.dat";

// The greatest last-played time wins and ties keep the earlier listed file; finished comes from
// the chosen record alone. For an id with "|book cd", the position file's folder picks the disc
// folder, e.g. CD2's record gives CD2/03.mp3, and the book counts as finished only when every
// record is.
TEST(SabpPlaceTest, PicksTheRecordAndItsFile) {
  // Claims last-played 9000, later than any other record in the "passed over" row; the assert
  // shows the padded stream still parses, so that row proves the file is skipped for its size
  // alone.
  Bytes over_cap = P("01.mp3", 100, "started", 9000);
  over_cap.resize(kMaxPositionFileBytes + 1, std::byte{0x70});  // still reads: bytes after the object are ignored
  ASSERT_TRUE(read_sabp_positions(over_cap));

  // Names match ignoring ASCII case or by last path segment; a stem matches a longer name only if
  // the next character is not a digit, so "Chapter 1" finds "Chapter 1 (Part A)" but not "Chapter
  // 10". Under 5 seconds into the first file of an unfinished book gives none. A time past the
  // duration is cut to it (5000 becomes 1800) unless the duration is 0, and speed 5.0 falls back
  // to 1.
  const std::vector<PlaceRow> rows = {
      {"one record, exact name", "lib/Book", {{"01.mp3", 600}, {"02.mp3", 600}},
       {{kPos, P("02.mp3", 100, "started", 1000, 1.5)}}, place(1, 100, 1.5, 1000, false)},
      {"later last-played wins", "lib/Book", {{"01.mp3", 600}, {"02.mp3", 600}},
       {{kPos, P("01.mp3", 50, "started", 1000)}, {"Book/old/position.sabp.dat", P("02.mp3", 70, "started", 2000)}},
       place(1, 70, 1, 2000, false)},
      {"equal times keep the first", "lib/Book", {{"01.mp3", 600}, {"02.mp3", 600}},
       {{kPos, P("02.mp3", 50, "started", 2000)}, {"Book/old/position.sabp.dat", P("01.mp3", 70, "started", 2000)}},
       place(1, 50, 1, 2000, false)},
      {"name in other ASCII case", "lib/Book", {{"chapter 01.mp3", 600}, {"chapter 03.mp3", 600}},
       {{kPos, P("Chapter 03.MP3", 10)}}, place(1, 10, 1, 1000, false)},
      {"name found as the last segment", "lib/Book", {{"CD1/01.mp3", 600}, {"CD1/03.mp3", 600}},
       {{kPos, P("03.mp3", 10)}}, place(1, 10, 1, 1000, false)},
      {"stem that goes on without a digit", "lib/Book",
       {{"Intro.m4a", 60}, {"Chapter 1 (Part A).m4a", 600}, {"Chapter 10.m4a", 600}},
       {{kPos, P("Chapter 1.mp3", 10)}}, place(1, 10, 1, 1000, false)},
      {"stem that goes on with a digit", "lib/Book", {{"Intro.m4a", 60}, {"Chapter 10.m4a", 600}},
       {{kPos, P("Chapter 1.mp3", 10)}}, std::nullopt},
      {"same stem, other extension", "lib/Book", {{"Intro.m4a", 60}, {"Chapter 1.m4a", 600}},
       {{kPos, P("Chapter 1.mp3", 10)}}, std::nullopt},
      {"stems compared in full lower case", "lib/Book",
       {{"x.mp3", 60}, {"\xC3\xA9t\xC3\xA9 - part 2.m4a", 600}},
       {{kPos, P("\xC3\x89T\xC3\x89.mp3", 10)}}, place(1, 10, 1, 1000, false)},
      {"record without a file name", "lib/Book", {{"Intro.mp3", 600}, {"02.mp3", 600}},
       {{kPos, P("", 100)}}, std::nullopt},
      {"record without a file name field", "lib/Book", {{"Intro.mp3", 600}},
       {{kPos, book_stream("BookData", {long_field("mFilePosition", 100)})}}, std::nullopt},
      {"first seconds of an unfinished book", "lib/Book", {{"01.mp3", 600}}, {{kPos, P("01.mp3", 3)}},
       std::nullopt},
      {"first seconds of a finished book", "lib/Book", {{"01.mp3", 600}}, {{kPos, P("01.mp3", 3, "FINISHED")}},
       place(0, 3, 1, 1000, true)},
      {"five seconds in", "lib/Book", {{"01.mp3", 600}}, {{kPos, P("01.mp3", 5)}}, place(0, 5, 1, 1000, false)},
      {"first seconds of a later file", "lib/Book", {{"01.mp3", 600}, {"02.mp3", 600}},
       {{kPos, P("02.mp3", 3)}}, place(1, 3, 1, 1000, false)},
      {"place beyond the file's end", "lib/Book", {{"01.mp3", 1800}}, {{kPos, P("01.mp3", 5000)}},
       place(0, 1800, 1, 1000, false)},
      {"file of unknown length", "lib/Book", {{"01.mp3", 0}}, {{kPos, P("01.mp3", 5000)}},
       place(0, 5000, 1, 1000, false)},
      {"speed out of range", "lib/Book", {{"01.mp3", 600}}, {{kPos, P("01.mp3", 100, "started", 1000, 5.0)}},
       place(0, 100, 1, 1000, false)},
      {"no last-played time", "lib/Book", {{"01.mp3", 600}},
       {{kPos, book_stream("BookData", {long_field("mFilePosition", 100), text_field("mFileName", "01.mp3")})}},
       place(0, 100, 1, 0, false)},
      {"finished from the chosen record only", "lib/Book", {{"01.mp3", 600}, {"02.mp3", 600}},
       {{kPos, P("01.mp3", 50, "started", 1000)}, {"Book/b/position.sabp.dat", P("02.mp3", 70, "complete", 2000)}},
       place(1, 70, 1, 2000, true)},
      {"disc folders: the folder picks the file", "lib/Book|book cd", {{"CD1/03.mp3", 600}, {"CD2/03.mp3", 600}},
       {{"Book/CD1/position.sabp.dat", P("03.mp3", 10, "started", 1000)},
        {"Book/CD2/position.sabp.dat", P("03.mp3", 20, "started", 2000)}},
       place(1, 20, 1, 2000, false)},
      {"disc folders: one unfinished record keeps the book unfinished", "lib/Book|book cd",
       {{"CD1/01.mp3", 600}, {"CD2/01.mp3", 600}},
       {{"Book/CD1/position.sabp.dat", P("01.mp3", 10, "started", 1000)},
        {"Book/CD2/position.sabp.dat", P("01.mp3", 20, "FINISHED", 2000)}},
       place(1, 20, 1, 2000, false)},
      {"disc folders: all finished", "lib/Book|book cd", {{"CD1/01.mp3", 600}, {"CD2/01.mp3", 600}},
       {{"Book/CD1/position.sabp.dat", P("01.mp3", 10, "finished", 1000)},
        {"Book/CD2/position.sabp.dat", P("01.mp3", 2, "FINISHED", 2000)}},
       place(1, 2, 1, 2000, true)},
      {"disc folders: the name alone in another folder", "lib/Book|book cd", {{"CD1/01.mp3", 600}, {"CD1/07.mp3", 600}},
       {{"Book/CD2/position.sabp.dat", P("07.mp3", 20)}}, place(1, 20, 1, 1000, false)},
      {"files that give no record are passed over", "lib/Book", {{"01.mp3", 600}, {"02.mp3", 600}},
       {{"Book/missing/position.sabp.dat", std::nullopt},
        {"Book/garbage/position.sabp.dat", str("hello")},
        {"Book/other/position.sabp.dat", book_stream("x.Settings", {text_field("mFileName", "01.mp3")})},
        {"Book/cut/position.sabp.dat", without_last_byte(P("01.mp3", 9, "started", 5000))},
        {"Book/huge/position.sabp.dat", over_cap},
        {kPos, P("02.mp3", 42, "started", 10)}},
       place(1, 42, 1, 10, false)},
      {"only the chosen record is matched", "lib/Book", {{"01.mp3", 600}},
       {{kPos, P("01.mp3", 50, "started", 1000)}, {"Book/b/position.sabp.dat", P("gone.mp3", 70, "started", 2000)}},
       std::nullopt},
      {"book without files", "lib/Book", {}, {{kPos, P("01.mp3", 50)}}, std::nullopt},
      {"book without position files", "lib/Book", {{"01.mp3", 600}}, {}, std::nullopt},
  };
  // A fresh TempFolder per row keeps one row's files out of the next.
  for (const PlaceRow& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder dir;
    expect_place(sabp_position_for_book(make_book(dir, row)), row.expected);
  }
}

// Opening a FIFO for reading blocks while no writer exists, so the FIFO is placed first in the
// list and the place must still come from the ordinary file.
TEST(SabpPlaceTest, PassesOverAFifoWithoutWaiting) {
  TempFolder dir;
  std::filesystem::create_directories(dir.path() / "Book/a");
  ASSERT_EQ(::mkfifo((dir.path() / "Book/a/position.sabp.dat").c_str(), 0600), 0);
  // Only supplies the book; the name and expected value go unused.
  const PlaceRow row{"", "lib/Book", {{"01.mp3", 600}}, {{kPos, P("01.mp3", 30)}}, std::nullopt};
  records::Book book = make_book(dir, row);
  book.sabp.insert(book.sabp.begin(), (dir.path() / "Book/a/position.sabp.dat").string());
  expect_place(sabp_position_for_book(book), place(0, 30, 1, 1000, false));
}

TEST(SabpPlaceTest, LeavesPositionFilesAsTheyWere) {
  TempFolder dir;
  const Bytes bytes = P("01.mp3", 30);
  const PlaceRow row{"", "lib/Book", {{"01.mp3", 600}}, {{kPos, bytes}}, std::nullopt};
  const records::Book book = make_book(dir, row);
  // The write time is taken before the lookup; it and the file's bytes must be unchanged
  // afterwards.
  const auto before = std::filesystem::last_write_time(book.sabp[0]);
  ASSERT_TRUE(sabp_position_for_book(book));
  EXPECT_EQ(std::filesystem::last_write_time(book.sabp[0]), before);
  EXPECT_EQ(str(fixtures::read_text(book.sabp[0]).value_or("")), bytes);
}

}  // namespace
}  // namespace tavro::library
