// Position files written by the JDK's own ObjectOutputStream, from the
// shared Java writer of tests/fixtures. Skipped only when no JDK is installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/file_bytes.h"
#include "fixtures/bytes.h"
#include "fixtures/java_position_files.h"
#include "fixtures/temp_folder.h"
#include "sabp/object_stream.h"
#include "sabp/sabp_record.h"

namespace tavro::sabp {
namespace {

using fixtures::TempFolder;

// One JDK-written fixture: kind picks the writer's class layout; file_name through last_played go
// to the Java writer as given (last_played is text so "null" can be passed); expected is the
// record read_sabp_positions must return, or nullopt when it must return none.
struct JavaFile {
  std::string name;  // also the file's folder under the temporary folder
  std::string kind;
  std::string file_name;
  std::int64_t position;
  double speed;
  std::string state;
  std::string last_played;
  std::optional<SabpRecord> expected;
};

// The "legacy-astral" row expects six U+FFFD characters for this one character, one for each of
// the six bytes Java writes.
const std::string kHeadphones = "\xF0\x9F\x8E\xA7";  // U+1F3A7, outside the BMP
const std::string kReplacement = "\xEF\xBF\xBD";

// Concatenates n copies of s; n of zero or less gives an empty string.
std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Built once and shared by SetUpTestSuite, which writes a file per row, and the test that reads
// them back. Rows show that values can change on reading: speed 0.2 and legacy speed 5.0 are
// expected as 1, legacy position -5 as 0, and a "null" date as 0.
const std::vector<JavaFile>& java_files() {
  static const std::vector<JavaFile> files = {
      {"current", "current", "Chapter 03.MP3", 754, 1.25, "STARTED", "1700000000123",
       SabpRecord{"Chapter 03.MP3", 754, 1.25, 1700000000123, false}},
      {"current-finished", "current", "03.mp3", 3, 0.2, "FINISHED", "0", SabpRecord{"03.mp3", 3, 1, 0, true}},
      {"current-no-date", "current", "01.mp3", 60, 4.0, "NEW", "null", SabpRecord{"01.mp3", 60, 4, 0, false}},
      {"current-old-date", "current", "01.mp3", 60, 1.0, "NEW", "-86400000", SabpRecord{"01.mp3", 60, 1, -86400000, false}},
      {"legacy", "legacy", "01.mp3", -5, 5.0, "Completed", "-42", SabpRecord{"01.mp3", 0, 1, -42, true}},
      {"legacy-cyrillic", "legacy", "\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0 1.mp3", 100, 2.0, "playing", "1000",
       SabpRecord{"\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0 1.mp3", 100, 2, 1000, false}},
      // Java writes each half of a surrogate pair as its own three bytes.
      {"legacy-astral", "legacy", kHeadphones + " 1.mp3", 100, 1.0, "playing", "1000",
       SabpRecord{times(kReplacement, 6) + " 1.mp3", 100, 1, 1000, false}},
      {"other", "other", "01.mp3", 100, 1.0, "", "0", std::nullopt},
  };
  return files;
}

class JavaFixtureTest : public ::testing::Test {
 protected:
  // Runs once for the suite. Without a JDK, dir_ stays null and SetUp turns that into a skip. dir_
  // must be set before the loop, because path_of reads it.
  static void SetUpTestSuite() {
    if (!fixtures::have_jdk()) return;
    dir_ = std::make_unique<TempFolder>();
    std::vector<fixtures::JavaPositionFile> files;
    for (const JavaFile& f : java_files()) {
      files.push_back({f.kind, path_of(f.name), f.file_name, f.position, f.speed, f.state, f.last_played});
    }
    // made_ keeps the writer's result so that a javac or java failure shows up as a failing test
    // in SetUp rather than a skip.
    made_ = fixtures::write_java_position_files(files, dir_->path() / "writer");
  }
  // Resetting here removes the folder when the suite ends instead of at program exit.
  static void TearDownTestSuite() { dir_.reset(); }

  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "no JDK installed";
    ASSERT_TRUE(made_) << "javac or java failed";
  }

  static std::filesystem::path path_of(const std::string& name) {
    return dir_->path() / name / "position.sabp.dat";
  }
  // Reads at most kMaxPositionFileBytes; a missing or unreadable file gives empty bytes, which the
  // tests reject with ASSERT_FALSE(bytes.empty()).
  static fixtures::Bytes bytes_of(const std::string& name) {
    return fixtures::str(read_file_bytes(path_of(name), kMaxPositionFileBytes).value_or(""));
  }

  // Static so every test in the suite shares the one folder and the one writer run.
  static inline std::unique_ptr<TempFolder> dir_;
  static inline bool made_ = false;
};

TEST_F(JavaFixtureTest, ReadsWhatTheJdkWrote) {
  for (const JavaFile& f : java_files()) {
    SCOPED_TRACE(f.name);
    const fixtures::Bytes bytes = bytes_of(f.name);
    ASSERT_FALSE(bytes.empty());
    const std::optional<SabpRecord> got = read_sabp_positions(bytes);
    // Checking presence first means the fields of expected are read below only when both sides
    // hold a record.
    ASSERT_EQ(got.has_value(), f.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->file_name, f.expected->file_name);
    EXPECT_EQ(got->position, f.expected->position);
    EXPECT_EQ(got->speed, f.expected->speed);
    EXPECT_EQ(got->last_played, f.expected->last_played);
    EXPECT_EQ(got->finished, f.expected->finished);
  }

  SCOPED_TRACE("object tree of current");
  const fixtures::Bytes bytes = bytes_of("current");
  // Reads the same file again as a plain object tree, to check the layout the record reader
  // depends on.
  std::optional<ObjectStream> s = ObjectStream::open(bytes);
  ASSERT_TRUE(s);
  const auto got = s->read_java_value();
  ASSERT_TRUE(got.ok()) << got.error().message;
  const JavaObject* o = got.value()->object();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->class_name(), "fixture.player.BookData");
  ASSERT_GE(o->fields.size(), 2u);
  // The superclass first; within a class the JDK writes primitives first,
  // each group by name.
  EXPECT_EQ(o->fields[0].name, "mTotalDuration");
  EXPECT_EQ(o->fields[1].name, "mFolderPath");
  // ArrayList writes its size as block data and its elements as values in
  // its own annotation, which the reader walks and drops.
  const JavaValue* marks = got.value()->field("mBookmarks");
  ASSERT_NE(marks, nullptr);
  ASSERT_NE(marks->object(), nullptr);
  EXPECT_EQ(marks->object()->class_name(), "java.util.ArrayList");
  EXPECT_FALSE(marks->object()->annotation.empty()) << "the list's size is written as block data";
  EXPECT_EQ(got.value()->field("mBookState")->enum_constant()->name, "STARTED");
  EXPECT_EQ(got.value()->field("mLastPlaybackTime")->object()->class_name(), "java.util.Date");
}

TEST_F(JavaFixtureTest, DamagedCopiesEndCleanly) {
  // Every prefix shorter than the whole file must be refused. From four bytes on, the AC ED 00 05
  // header is complete, so open is taken to succeed and the value read must stop with "eof".
  for (const std::string name : {"current", "legacy"}) {
    const fixtures::Bytes whole = bytes_of(name);
    ASSERT_TRUE(read_sabp_positions(whole));
    for (std::size_t n = 0; n < whole.size(); ++n) {
      SCOPED_TRACE(name + ", first " + std::to_string(n) + " bytes");
      const fixtures::Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_FALSE(read_sabp_positions(cut));
      if (n >= 4) {
        EXPECT_EQ(ObjectStream::open(cut)->read_java_value().error().message, "eof");
      }
    }
  }

  // Each changed byte must end in a record or none, never in a crash or a
  // sanitizer report.
  const fixtures::Bytes whole = bytes_of("current");
  // XORs each byte with three masks (low bit, one middle bit, all bits); only surviving is
  // checked.
  for (std::size_t i = 0; i < whole.size(); ++i) {
    for (std::byte flip : {std::byte{0x01}, std::byte{0x40}, std::byte{0xFF}}) {
      fixtures::Bytes bent = whole;
      bent[i] ^= flip;
      read_sabp_positions(bent);
    }
  }
}

}  // namespace
}  // namespace tavro::sabp
