/*
 * Checks how a series name and a place number are read out of a title-like text. parse_series is
 * run both with and without tag_text, beside its two helpers: clean_series_name trims a series
 * name, and number_run_after finds a run of digits and dots after a byte position. Each test walks
 * a table of rows under SCOPED_TRACE, so a failing row names itself. Results are compared as text,
 * with an absent result shown as one fixed marker.
 */
#include "text/series.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavro::text {
namespace {

// Stands for an absent result, both in show and as the value_or fallback of number_run_after, so
// rows can expect it as plain text.
constexpr const char* kNothing = "<nothing>";

// With tag_text the series can itself hold an opening bracket, so "(Tallow Night (The Quillfen,
// 2)" is one reading: the series is "Tallow Night (The Quillfen" and the place is "2".
std::string show(const std::optional<SeriesReading>& r) {
  return r ? "(" + r->series + ", " + r->place + ")" : kNothing;
}

TEST(Series, ParsesSeriesAndPlace) {
  struct Row {
    const char* name;
    std::string in;
    // Expected with the second argument true; without_tag_text is expected with false.
    std::string with_tag_text;
    std::string without_tag_text;
  };
  const std::vector<Row> rows = {
      {"comma book", "The Ember Road, Book 3", "(The Ember Road, 3)", kNothing},
      // The whole text is the first candidate with tag_text, and it already
      // reads, as in the "bracketed candidates" row below.
      {"hash form, saga dropped", "Tallow Night (The Quillfen Saga #2)",
       "(Tallow Night (The Quillfen, 2)", "(The Quillfen, 2)"},
      {"vol. keyword, series dropped", "Ashen Tide [Marrowdeep Series, Vol. 4]",
       "(Ashen Tide [Marrowdeep, 4)", "(Marrowdeep, 4)"},
      {"part before the last colon dropped", "Epic Fantasy: Varnholt Series, Book 2.5",
       "(Varnholt, 2.5)", kNothing},
      {"keyword needs a leading blank", "Book 5", kNothing, kNothing},
      {"hash needs a letter before it", "#1", kNothing, kNothing},
      {"hash needs a digit after it", "Saga #two", kNothing, kNothing},
      {"last keyword occurrence", "Alpha Book Two Book 3", "(Alpha Book Two, 3)", kNothing},
      {"bracketed candidates from the last", "Tales (x) [Seven Kettles, Book 7] (unrelated)",
       "(Tales (x) [Seven Kettles, 7)", "(Seven Kettles, 7)"},
      {"colon removed from the end", "Omnibus: Volume 2", "(Omnibus, 2)", kNothing},
      {"empty series name", "Abc: - Book 1", "(, 1)", kNothing},
      {"only innermost closed groups", "a (b [Kettles #3] d)", "(a (b [Kettles, 3)",
       "(Kettles, 3)"},
      {"outer group around an inner one is no candidate", "(Kettles #3 [x] y)", "((Kettles, 3)",
       kNothing},
      {"mismatched closer forgets the opener", "x (Kettles #3]", "(x (Kettles, 3)", kNothing},
      {"trailing dot of the place dropped", "Kettles #3.", "(Kettles, 3)", kNothing},
      {"earlier hash not tried, keywords are", "Kettles #1 Part #x, Book 4",
       "(Kettles #1 Part #x, 4)", kNothing},
      {"empty", "   ", kNothing, kNothing},
      {"keyword cut where it was written", "\u212A\u212A\u212A Road, Book 3",
       "(\u212A\u212A\u212A Road, 3)", kNothing},
      {"keyword in capitals after growing letters", "İİİ ROAD VOL 7", "(İİİ ROAD, 7)", kNothing},
  };
  // Each input is parsed both ways, so every row pins both modes.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(show(parse_series(r.in, true)), r.with_tag_text);
    EXPECT_EQ(show(parse_series(r.in, false)), r.without_tag_text);
  }
}

// "a:b:  Kettles  " keeps only what follows the last colon and trims the blanks, giving "Kettles".
// "Kettles:" has nothing after its colon and gives the empty string.
TEST(Series, CleanSeriesName) {
  struct Row {
    std::string in, out;
  };
  const std::vector<Row> rows = {
      {"Epic: Varnholt Series", "Varnholt"},
      {"The Quillfen SAGA", "The Quillfen"},
      {"Saga", "Saga"},
      {"Series", "Series"},
      {"Kettles series, -", "Kettles series,"},
      {"Kettles, -", "Kettles,"},  // the blank stops the removal
      {"Kettles,-", "Kettles"},
      {"a:b:  Kettles  ", "Kettles"},
      {"Kettles:", ""},
      {"İİİ Series", "İİİ"},
      {"\u212A\u212A Saga", "\u212A\u212A"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(clean_series_name(r.in), r.out);
  }
}

// pos counts bytes. In "é3" the é takes bytes 0 and 1, so pos 1 falls inside it and gives nothing,
// while pos 2 lands on the 3. A pos at or past the end, as 3 or 10 in "abc", gives nothing.
// Leading blanks, U+3000 among them, are skipped.
TEST(Series, NumberRunAfter) {
  struct Row {
    std::string in;
    std::size_t pos;
    std::string out;
  };
  const std::vector<Row> rows = {
      {"Book 3", 5, "3"},    {"Book 3", 4, "3"},     {" \t3.", 0, "3"},
      {".5", 0, ".5"},       {"1.2.3x", 0, "1.2.3"}, {"...", 0, kNothing},
      {"x3", 0, kNothing},   {"abc", 10, kNothing},  {"abc", 3, kNothing},
      {"é3", 1, kNothing},   {"é3", 2, "3"},         {"\u30003", 0, "3"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in + " @" + std::to_string(r.pos));
    // value_or turns an absent run into kNothing so that every row compares as a string.
    EXPECT_EQ(number_run_after(r.in, r.pos).value_or(kNothing), r.out);
  }
}

}  // namespace
}  // namespace tavro::text
