/*
 * Checks parse_cue against hand-written sheets, one row per rule: which FILE name is kept, how
 * each INDEX 01 time becomes a start in seconds, and which TITLE goes with it. quoted_text is then
 * checked on single lines. One loop runs every row and compares the file name, the chapter count
 * and each chapter's start and title in order.
 */
#include "text/cue_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavro::text {
namespace {

struct Expected {
  double start;
  std::string title;
};

// Times are minutes, seconds and frames, so TRACK 02 starts at 12*60+34 = 754 seconds plus 50
// frames, which is 754 + 50/75 at 75 frames a second.
constexpr const char* kSheet =
    "FILE \"Book.mp3\" MP3\n"
    "TRACK 01 AUDIO\n"
    "  TITLE \"Opening\"\n"
    "  INDEX 01 00:00:00\n"
    "TRACK 02 AUDIO\n"
    "  TITLE \"The Road\"\n"
    "  INDEX 01 12:34:50\n";

TEST(CueSheet, ReadsFileAndChapters) {
  struct Row {
    const char* name;
    std::string text;
    std::string file;
    std::vector<Expected> chapters;
  };
  // A frame value of 75 or more switches the sheet's earlier frames to hundredths as well. Adding
  // 20:00:80 (1200.8) turns the second row's 12:34:50 into 754.5. In the row about ignored pieces,
  // only xx:07:00 survives, with its bad minutes read as 0, giving 7 seconds.
  const std::vector<Row> rows = {
      {"frames at 75 a second", kSheet, "Book.mp3",
       {{0, "Opening"}, {754 + 50.0 / 75, "The Road"}}},
      {"a frame value of 75 or more means hundredths",
       std::string(kSheet) + "TRACK 03 AUDIO\nINDEX 01 20:00:80\n", "Book.mp3",
       {{0, "Opening"}, {754.5, "The Road"}, {1200.8, ""}}},
      {"lower case, tabs and CRLF",
       "\tfile \"a.m4b\" mp4\r\n track 1\r\n\ttitle \"One\"\r\n index 01 01:02:03\r\n", "a.m4b",
       {{62 + 3.0 / 75, "One"}}},
      {"no quotes: no file, empty title",
       "FILE Book.mp3 MP3\nTRACK 01\nTITLE Opening\nINDEX 01 00:01:00\n", "", {{1, ""}}},
      {"title ends at the second quote, unclosed runs to the end",
       "TITLE \"Chapter \"One\"\nINDEX 01 00:00:00\nTITLE \"Unclosed\nINDEX 01 00:01:00", "",
       {{0, "Chapter "}, {1, "Unclosed"}}},
      {"album title is cleared by the first track",
       "TITLE \"Album\"\nTRACK 01\nINDEX 01 00:00:00\n", "", {{0, ""}}},
      {"without tracks the last title counts",
       "TITLE \"A\"\nTITLE \"B\"\nINDEX 01 00:00:00\nINDEX 01 00:02:00\n", "",
       {{0, "B"}, {2, "B"}}},
      {"two pieces ignored, bad piece is 0, index 00 ignored",
       "INDEX 01 5:07\nINDEX 01 xx:07:00\nINDEX 00 00:00:00\nINDEX 01 1:2:3:4\n", "",
       {{7, ""}}},
      {"plus signs and blanks inside pieces", "INDEX 01 +1 : +2 : 0\n", "", {{62, ""}}},
      {"overflowing piece counts as 0", "INDEX 01 99999999999999999999:01:00\n", "", {{1, ""}}},
      {"first non-empty FILE wins",
       "FILE \"\" WAVE\nFILE \"first.mp3\" MP3\nFILE \"second.mp3\" MP3\n", "first.mp3", {}},
      {"several files keep their own starts",
       "FILE \"a.mp3\" MP3\nTRACK 1\nINDEX 01 00:10:00\nFILE \"b.mp3\" MP3\nTRACK 2\n"
       "INDEX 01 00:00:00\n",
       "a.mp3", {{10, ""}, {0, ""}}},
      {"order kept, not sorted", "INDEX 01 00:09:00\nINDEX 01 00:03:00\n", "",
       {{9, ""}, {3, ""}}},
      {"command needs its blank", "INDEX 0100:00:00\nFILE\nTITLEx \"y\"\n", "", {}},
      {"value cut on a character boundary after case mapping",
       "\u0131ndex 01 01:02:03\n", "", {{62 + 3.0 / 75, ""}}},
      {"nothing readable", "REM x\nPERFORMER \"p\"\n\n", "", {}},
      {"empty", "", "", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const CueSheet sheet = parse_cue(r.text);
    EXPECT_EQ(sheet.file, r.file);
    // The count is asserted first so the loop below never indexes past the parsed chapters.
    ASSERT_EQ(sheet.chapters.size(), r.chapters.size());
    for (std::size_t i = 0; i < r.chapters.size(); ++i) {
      // Starts are compared within a few units in the last place, since fractions such as 50/75
      // are not exact in binary.
      EXPECT_DOUBLE_EQ(sheet.chapters[i].start, r.chapters[i].start) << i;
      EXPECT_EQ(sheet.chapters[i].title, r.chapters[i].title) << i;
    }
  }
}

TEST(CueSheet, QuotedText) {
  struct Row {
    std::string line, quoted;
  };
  // The rows show the text runs from the first quote to the next one, or to the end when none
  // follows, and is empty when the line has no quote.
  const std::vector<Row> rows = {
      {"TITLE \"Opening\"", "Opening"}, {"TITLE \"a\"b\"", "a"}, {"TITLE \"open", "open"},
      {"TITLE \"\"", ""},               {"TITLE none", ""},      {"\"", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(quoted_text(r.line), r.quoted);
  }
}

}  // namespace
}  // namespace tavro::text
