/*
 * Tests how book_chapters builds a book's chapter list, choosing per file among embedded marks, a
 * matching cue sheet, one chapter per file, or marks generated every half hour. It also tests the
 * generated_chapters and chapter_title helpers it uses. The build helper lays the test files end
 * to end and hands the running total to book_chapters as the book's length. Each expected Chapter
 * lists time in the book, title, file index and whether it was generated.
 */
#include "scan/book_chapters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "media/probed.h"

namespace tavro::scan {
namespace {

using records::BFile;
using records::Chapter;
using records::Known;
using text::CueSheet;

// A file of the test book: rel, dur, title tag, marks (start, title).
struct FileRow {
  std::string rel;
  double dur;
  std::string title;
  std::vector<records::KnownChapter> marks;
};

// start advances only by positive durations. A file of unknown length (0) therefore shifts nothing
// after it, and the final start is the book length passed on.
std::vector<Chapter> build(const std::vector<FileRow>& rows_in, const std::vector<CueSheet>& sheets = {}) {
  std::vector<BFile> files;
  std::vector<Known> knowns;
  double start = 0;
  for (const FileRow& s : rows_in) {
    // The full path is the relative name under "/b"; the last field is the file's start in the
    // book, which offsets its marks.
    files.push_back(BFile{"/b/" + s.rel, s.rel, s.dur, 0, start});
    if (s.dur > 0) start += s.dur;
    Known k;
    k.dur = s.dur;
    k.title = s.title;
    k.chapters = s.marks;
    knowns.push_back(k);
  }
  return book_chapters(files, knowns, sheets, start);
}

struct ChapterRow {
  const char* name;
  std::vector<FileRow> files;
  std::vector<CueSheet> sheets;
  std::vector<Chapter> expected;
};

// Notes on the mark rows. A lone mark in a one-file book gives way to generated chapters, and in a
// book of several files to one chapter per file. Marks less than a second before the file's end
// are dropped, as is a NaN mark, so 599.5 is dropped from a 600-second file. A file of length 0
// keeps every mark.
TEST(BookChapters, PicksMarksCueSheetsOrFileStarts) {
  // Digit titles are trimmed and stripped of leading zeros: " 007 " becomes "Chapter 7". Empty,
  // "0", and a value past 64 bits become "Chapter k", where k is the mark's 1-based place, which
  // gives 4, 5 and 6 here. The largest 64-bit value is kept as written.
  const std::vector<ChapterRow> rows = {
      {"one file with a single mark gets generated chapters instead",
       {{"a.mp3", 100, "", {{0, "Only"}}}},
       {},
       {{0, "Start", 0, true}}},
      {"files without marks give one chapter each, generic tags give the cleaned name",
       {{"01 - Intro.mp3", 10, "Opening", {}},
        {"02 - The Road.mp3", 20, "Track 3", {}},
        {"03_Finale.mp3", 30, "", {}}},
       {},
       {{0, "Opening", 0, false}, {10, "The Road", 1, false}, {30, "Finale", 2, false}}},
      {"digit titles become Chapter N, empty or zero become Chapter k",
       {{"a.mp3", 1000, "", {{0, "01"}, {10, "02"}, {20, " 007 "}, {30, ""}, {40, "0"},
                             {50, "99999999999999999999"}, {60, "18446744073709551615"}}}},
       {},
       {{0, "Chapter 1", 0, false}, {10, "Chapter 2", 0, false}, {20, "Chapter 7", 0, false},
        {30, "Chapter 4", 0, false}, {40, "Chapter 5", 0, false}, {50, "Chapter 6", 0, false},
        {60, "Chapter 18446744073709551615", 0, false}}},
      {"marks not below one second before the end are dropped",
       {{"a.mp3", 600, "", {{0, "A"}, {300, "B"}, {599.5, "C"}, {std::nan(""), "D"}}}},
       {},
       {{0, "A", 0, false}, {300, "B", 0, false}}},
      {"a file of unknown length keeps every mark",
       {{"a.mp3", 0, "", {{0, "A"}, {5000, "B"}}}},
       {},
       {{0, "A", 0, false}, {5000, "B", 0, false}}},
      {"marks start at the file's start in the book",
       {{"a.mp3", 100, "T1", {}}, {"b.mp3", 200, "", {{0, "X"}, {50, "Y"}}}},
       {},
       {{0, "T1", 0, false}, {100, "X", 1, false}, {150, "Y", 1, false}}},
      {"a cue sheet with as many tracks replaces generic marks, name matched in any case",
       {{"book.mp3", 600, "", {{0, "Track 1"}, {100, "Track 2"}}}},
       {{"BOOK.MP3", {{0, "Opening"}, {120, "The Road"}}}},
       {{0, "Opening", 0, false}, {120, "The Road", 0, false}}},
      {"a cue sheet with as many tracks does not replace a meaningful mark",
       {{"book.mp3", 600, "", {{0, "Intro"}, {100, "Track 2"}}}},
       {{"book.mp3", {{0, "Opening"}, {120, "The Road"}}}},
       {{0, "Intro", 0, false}, {100, "Track 2", 0, false}}},
      {"a cue sheet with more tracks wins and is cut at the file's end too",
       {{"book.mp3", 600, "", {{0, "Intro"}}}},
       {{"other.mp3", {{0, "Wrong"}, {1, "Sheet"}}},
        {"book.mp3", {{0, "One"}, {200, "Two"}, {599, "Late"}}}},
       {{0, "One", 0, false}, {200, "Two", 0, false}}},
      {"the first matching sheet is used; a sheet name of another length never matches",
       {{"d1/b.mp3", 600, "", {}}, {"d2/b.mp3", 600, "", {}}},
       {{"b.mp3 ", {{0, "Never"}, {1, "Never"}}},
        {"B.mp3", {{0, "First"}, {300, "Second"}}},
        {"b.mp3", {{0, "Later"}, {300, "Later"}}}},
       {{0, "First", 0, false}, {300, "Second", 0, false}, {600, "First", 1, false},
        {900, "Second", 1, false}}},
      {"one file of two hours gets half-hour marks, none at the very end",
       {{"a.mp3", 7200, "", {}}},
       {},
       {{0, "Start", 0, true}, {1800, "0:30:00", 0, true}, {3600, "1:00:00", 0, true},
        {5400, "1:30:00", 0, true}}},
      {"a lone mark in a book of several files gives way to the file chapter",
       {{"a.mp3", 1000, "Track 1", {{0, "x"}}}, {"b.mp3", 1000, "", {}}},
       {},
       {{0, "a", 0, false}, {1000, "b", 1, false}}},
  };
  // Notes on the cue-sheet rows. A sheet with as many tracks replaces marks only when all of them
  // are generic. A sheet with more tracks always wins, and is also cut a second before the file's
  // end. Sheet names match file names in any case, but "b.mp3 " with a trailing blank never does.
  // The first matching sheet serves both files named b.mp3.
  for (const ChapterRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(build(row.files, row.sheets), row.expected);
  }
}

TEST(BookChapters, EachSourceGivesAtMostTheCap) {
  // The count exceeds the cap by 1000, enough to show that extra marks are dropped rather than
  // merged.
  const std::size_t many = media::kMaxFileChapters + 1000;
  std::vector<records::KnownChapter> marks;
  // The sheet's name matches only the second row's file, so only that row takes its chapters from
  // the sheet.
  CueSheet sheet{"b.mp3", {}};
  for (std::size_t i = 0; i < many; ++i) {
    marks.push_back({static_cast<double>(i), "m" + std::to_string(i)});
    sheet.chapters.push_back({static_cast<double>(i), "c" + std::to_string(i)});
  }
  struct Row {
    const char* name;
    std::vector<FileRow> files;
    std::vector<CueSheet> sheets;
    std::string last_title;
  };
  const Row rows[] = {
      {"marks of the file", {{"a.mp3", 1e6, "", marks}}, {}, "m4095"},
      {"a cue sheet", {{"b.mp3", 1e6, "", {}}}, {sheet}, "c4095"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<Chapter> chapters = build(row.files, row.sheets);
    ASSERT_EQ(chapters.size(), media::kMaxFileChapters);
    EXPECT_EQ(chapters.back().title, row.last_title);
  }
}

// Marks fall at every multiple of 1800 seconds strictly below the total, titled H:MM:SS after the
// first one, "Start". A total of 0, NaN, a negative value or exactly 1800 gives "Start" alone,
// while 1800.5 adds 0:30:00. A total of 36001 gives 21 marks ending at 10:00:00. Huge and infinite
// totals stop at kMaxGeneratedChapters.
TEST(BookChapters, GeneratedMarks) {
  struct Row {
    double total;
    std::size_t count;
    std::string last_title;
  };
  const std::vector<Row> rows = {
      {0, 1, "Start"},
      {std::nan(""), 1, "Start"},
      {-5, 1, "Start"},
      {1800, 1, "Start"},
      {1800.5, 2, "0:30:00"},
      {36000 + 1, 21, "10:00:00"},
      {1e300, kMaxGeneratedChapters, ""},
      {std::numeric_limits<double>::infinity(), kMaxGeneratedChapters, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.total);
    const auto chapters = generated_chapters(row.total);
    ASSERT_EQ(chapters.size(), row.count);
    for (std::size_t i = 0; i < chapters.size(); ++i) {
      // The multiplication is exact for these counts, so comparing doubles with == holds.
      EXPECT_EQ(chapters[i].t, static_cast<double>(i) * 1800);
      EXPECT_EQ(chapters[i].file, 0u);
      EXPECT_TRUE(chapters[i].is_auto);
    }
    // The capped rows give no last title to check.
    if (!row.last_title.empty()) {
      EXPECT_EQ(chapters.back().title, row.last_title);
    }
  }
}

TEST(BookChapters, ChapterTitleRule) {
  const std::vector<std::tuple<std::string, std::uint64_t, std::string>> rows = {
      {"Prologue", 3, "Prologue"},
      {"  Prologue \t", 3, "Prologue"},
      {"12a", 3, "12a"},
      {"1 2", 3, "1 2"},
      {"０１", 3, "０１"},  // full-width digits are not ASCII digits
      {"", 3, "Chapter 3"},
      {" \u3000", 4, "Chapter 4"},
      {"000", 5, "Chapter 5"},
      {"0042", 5, "Chapter 42"},
      {"18446744073709551616", 6, "Chapter 6"},
  };
  for (const auto& [title, k, expected] : rows) {
    SCOPED_TRACE(title);
    EXPECT_EQ(chapter_title(title, k), expected);
  }
}

}  // namespace
}  // namespace tavro::scan
