/*
 * Tests read_sabp_positions, which takes the first value of a Java stream as a BookData object and
 * maps five named fields into a SabpRecord. A field that is missing or of another kind falls back
 * to a default: empty name, position 0, speed 1, time 0, not finished. A table compares every
 * record member, and further tests check that superclass fields are found first and which inputs
 * give no record.
 */
#include "sabp/sabp_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/java_stream_builder.h"
#include "fixtures/position_stream.h"

namespace tavro::sabp {
namespace {

using namespace fixtures;

// An empty expected means that no record may come back.
struct RecordRow {
  std::string name;
  fixtures::Bytes bytes;
  std::optional<SabpRecord> expected;
};

// The arguments follow the record's member order: file name, position, speed, last played time,
// finished.
SabpRecord record(std::string file, double pos, double speed, std::int64_t last, bool fin) {
  return SabpRecord{std::move(file), pos, speed, last, fin};
}

// Every table row uses this one class name, so only the fields differ.
fixtures::Bytes with(std::vector<FieldValue> fields) { return book_stream("a.b.BookData", fields); }

TEST(SabpRecordTest, ConvertsTheFields) {
  // The rows show that a class is accepted when its name contains "BookData" in exactly that case.
  // Position must be an integer, and a negative one becomes 0. Speed is kept only within a range
  // that holds 0.3 and 4 but not 0.2 or 5.0. NaN and infinity give 1, a float is widened and an
  // integer is taken as is.
  const std::vector<RecordRow> rows = {
      {"all fields, time as a Date",
       position_stream({"Chapter 03.mp3", 754, 1.25, "Playing", 1700000000123}),
       record("Chapter 03.mp3", 754, 1.25, 1700000000123, false)},
      {"no fields at all", with({}), record("", 0, 1, 0, false)},
      {"class name exactly BookData", book_stream("BookData", {int_field("mFilePosition", 9)}), record("", 9, 1, 0, false)},
      {"BookData inside a longer name", book_stream("com.x.MyBookDataV2", {}), record("", 0, 1, 0, false)},
      {"class name in other case", book_stream("com.x.Bookdata", {}), std::nullopt},
      {"other class", book_stream("com.x.PlayerState", {text_field("mFileName", "a.mp3")}), std::nullopt},
      // position
      {"position as int", with({int_field("mFilePosition", 42)}), record("", 42, 1, 0, false)},
      {"negative position is 0", with({long_field("mFilePosition", -30)}), record("", 0, 1, 0, false)},
      {"position as floating is ignored", with({double_field("mFilePosition", 12.5)}), record("", 0, 1, 0, false)},
      {"position as text is ignored", with({text_field("mFilePosition", "12")}), record("", 0, 1, 0, false)},
      // speed
      {"speed 5.0", with({double_field("mPlaybackSpeed", 5.0)}), record("", 0, 1, 0, false)},
      {"speed 0.2", with({double_field("mPlaybackSpeed", 0.2)}), record("", 0, 1, 0, false)},
      {"speed 0.3 kept", with({double_field("mPlaybackSpeed", 0.3)}), record("", 0, 0.3, 0, false)},
      {"speed 4 kept", with({double_field("mPlaybackSpeed", 4.0)}), record("", 0, 4, 0, false)},
      {"speed as float widened", with({float_field("mPlaybackSpeed", 1.5f)}), record("", 0, 1.5, 0, false)},
      {"speed as integer", with({int_field("mPlaybackSpeed", 2)}), record("", 0, 2, 0, false)},
      {"speed NaN", with({double_field("mPlaybackSpeed", std::nan(""))}), record("", 0, 1, 0, false)},
      {"speed infinite", with({double_field("mPlaybackSpeed", std::numeric_limits<double>::infinity())}),
       record("", 0, 1, 0, false)},
      {"speed as text", with({text_field("mPlaybackSpeed", "1.5")}), record("", 0, 1, 0, false)},
      // file name
      {"file name as enum constant", with({enum_field("mFileName", "TRACK")}), record("TRACK", 0, 1, 0, false)},
      {"file name null", with({null_field("mFileName")}), record("", 0, 1, 0, false)},
      {"file name as integer", with({int_field("mFileName", 3)}), record("", 0, 1, 0, false)},
      // state
      {"state FINISHED", with({text_field("mBookState", "FINISHED")}), record("", 0, 1, 0, true)},
      {"state Completed", with({text_field("mBookState", "Completed")}), record("", 0, 1, 0, true)},
      {"state as enum constant", with({enum_field("mBookState", "BOOK_FINISHED")}), record("", 0, 1, 0, true)},
      {"state started", with({text_field("mBookState", "started")}), record("", 0, 1, 0, false)},
      {"state finish only in non-ASCII case", with({text_field("mBookState", "\xEF\xAC\x81nish")}),
       record("", 0, 1, 0, false)},
      {"state as integer", with({int_field("mBookState", 2)}), record("", 0, 1, 0, false)},
      // last played
      {"time as long", with({long_field("mLastPlaybackTime", 1234)}), record("", 0, 1, 1234, false)},
      {"negative time as long", with({long_field("mLastPlaybackTime", -5)}), record("", 0, 1, -5, false)},
      {"time as int", with({int_field("mLastPlaybackTime", 77)}), record("", 0, 1, 77, false)},
      {"negative Date", with({date_field("mLastPlaybackTime", -2)}), record("", 0, 1, -2, false)},
      {"Date with extra annotation bytes", with({annotated_field("mLastPlaybackTime", "java.util.Date", cat({be64(99), str("xyz")}))}),
       record("", 0, 1, 99, false)},
      {"Date with seven bytes", with({annotated_field("mLastPlaybackTime", "java.util.Date", str("1234567"))}),
       record("", 0, 1, 0, false)},
      {"other class with a time", with({annotated_field("mLastPlaybackTime", "java.sql.Timestamp", be64(99))}),
       record("", 0, 1, 0, false)},
      {"time as text", with({text_field("mLastPlaybackTime", "1234")}), record("", 0, 1, 0, false)},
      {"time null", with({null_field("mLastPlaybackTime")}), record("", 0, 1, 0, false)},
      // lookup
      {"first of two fields with one name",
       with({text_field("mFileName", "first.mp3"), text_field("mFileName", "second.mp3")}),
       record("first.mp3", 0, 1, 0, false)},
      {"names match exactly", with({text_field("mfilename", "x.mp3"), int_field("mFilePosition ", 5)}),
       record("", 0, 1, 0, false)},
  };
  for (const RecordRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<SabpRecord> got = read_sabp_positions(row.bytes);
    ASSERT_EQ(got.has_value(), row.expected.has_value());
    // A refused row has nothing more to compare.
    if (!got) continue;
    // File names come from text or from an enum constant's name, and null or an integer gives the
    // empty name. With two fields of one name the first wins, and names must match exactly,
    // including case and spaces.
    EXPECT_EQ(got->file_name, row.expected->file_name);
    EXPECT_EQ(got->position, row.expected->position);
    // Exact comparison holds because kept speeds such as 1.25 and 0.3 pass through unchanged.
    EXPECT_EQ(got->speed, row.expected->speed);
    // A time may be a long or an int, and a negative one is kept. From a java.util.Date it is the
    // first eight annotation bytes read big-endian, with extra bytes ignored. Fewer than eight
    // bytes, another class, text or null give 0.
    EXPECT_EQ(got->last_played, row.expected->last_played);
    // FINISHED, Completed and BOOK_FINISHED count as finished, and started does not. A state that
    // spells finish only with non-ASCII letters does not count.
    EXPECT_EQ(got->finished, row.expected->finished);
  }
}

TEST(SabpRecordTest, SuperclassFieldsAreFoundFirst) {
  JavaStreamBuilder b;
  b.object()
      .class_desc("x.BookData", 0x02, {{'J', "mFilePosition"}})
      .class_desc("x.Base", 0x02, {{'J', "mFilePosition"}, {'L', "mFileName", "Ljava/lang/String;"}})
      .null();
  // Base's values come first (11, "base.mp3"), then BookData's own mFilePosition 22. The expected
  // 11 shows the superclass field is the one found.
  b.u64(11).string("base.mp3").u64(22);
  const auto got = read_sabp_positions(b.bytes());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->position, 11);
  EXPECT_EQ(got->file_name, "base.mp3");
}

TEST(SabpRecordTest, RefusesWhatIsNoPositionFile) {
  fixtures::Bytes good = position_stream({});
  fixtures::Bytes trailing = good;
  // These bytes after the object would be an error if read, so a good result shows reading stops
  // at the first value.
  append(trailing, hex("79 FF 00"));
  fixtures::Bytes old_version = good;
  // Byte 3 is the low byte of the stream version, so this turns version 5 into 4.
  old_version[3] = std::byte{4};
  JavaStreamBuilder text_first;
  text_first.string("player.BookData");
  JavaStreamBuilder array_first;
  array_first.array().class_desc("[Lplayer.BookData;", 0x02, {}).null().array_length(0);

  const struct {
    std::string name;
    fixtures::Bytes bytes;
    bool read;
  } rows[] = {
      {"a good file", good, true},
      {"bytes after the object are not looked at", trailing, true},
      {"version 4", old_version, false},
      {"three bytes", hex("AC ED 00"), false},
      {"header only", hex("AC ED 00 05"), false},
      {"first value a text", text_first.bytes(), false},
      {"first value an array", array_first.bytes(), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(read_sabp_positions(row.bytes).has_value(), row.read);
  }
}

}  // namespace
}  // namespace tavro::sabp
