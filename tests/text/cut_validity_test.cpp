// Lower- and upper-casing change byte lengths (U+0130 grows, U+212A
// shrinks, ß grows when upper-cased), so every function that finds a place
// in a case-mapped copy and cuts the original must cut on a character
// boundary. Ids built from these cuts are written to JSON files, where an
// invalid byte would make the whole file unreadable.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/cue_sheet.h"
#include "text/folder_title.h"
#include "text/natural_order.h"
#include "text/series.h"
#include "text/unicode.h"
#include "text/windows_path.h"
#include "text/words.h"

namespace tavro::text {
namespace {

// Pieces that steer the input into every cutting rule, mixed with the
// characters whose case mapping changes length.
const std::vector<std::string> kPieces = {
    "İ", "\u212A", "Σ", "ß", "ı", "ſ", "ﬀ", "ŉ", "a", "Mara", "Quillon", " ", "  ", "\t",
    " by ", " BY ", " - ", ", ", "-", ":", "#", "(", ")", "[", "]", "{", "}", "1", "02", ".",
    " Book ", " vol. ", " Vol ", ", volume ", " Series", " SAGA", "Disc ", "CD", "part ", "II",
    "\"", "\n", "\r\n", "INDEX 01 ", "ındex 01 ", "TITLE ", "FILE ", "TRACK ", "\\", "/", "C:",
    "\xFF", "\xE2\x82"};

std::string random_text(std::mt19937& rng) {
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 14);
  std::string s;
  for (int n = length(rng); n > 0; --n) s += kPieces[pick(rng)];
  return s;
}

#define EXPECT_UTF8(text) EXPECT_TRUE(is_valid_utf8(text)) << "from input: " << input

TEST(CutValidity, EveryCutTextIsValidUtf8) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 3000; ++round) {
    const std::string input = random_text(rng);
    SCOPED_TRACE(round);

    const TitleReading title = parse_folder_title(input);
    EXPECT_UTF8(title.title);
    EXPECT_UTF8(title.author);

    for (bool tag_text : {false, true}) {
      if (const auto s = parse_series(input, tag_text)) {
        EXPECT_UTF8(s->series);
        EXPECT_UTF8(s->place);
      }
    }
    EXPECT_UTF8(clean_series_name(input));
    const std::string valid = to_valid_utf8(input);
    for (std::string_view w : drop_noise_words(split_words(valid))) EXPECT_UTF8(w);
    for (std::size_t pos = 0; pos <= valid.size() + 1; ++pos) {
      if (const auto run = number_run_after(valid, pos)) {
        EXPECT_UTF8(*run);
      }
    }

    if (const auto disc = disc_number(input)) {
      EXPECT_UTF8(disc->base);
    }
    for (const Token& t : natural_key(input)) EXPECT_UTF8(t.text);
    EXPECT_UTF8(slash_path(input));

    const CueSheet sheet = parse_cue(input);
    EXPECT_UTF8(sheet.file);
    for (const CueChapter& c : sheet.chapters) EXPECT_UTF8(c.title);

    for (const CaseMapped& m : {CaseMapped::lower(valid), CaseMapped::upper(valid)}) {
      for (std::size_t i = 0; i <= m.text().size(); ++i) {
        ASSERT_TRUE(is_char_boundary(valid, m.source_pos(i))) << input << " @" << i;
      }
    }
  }
}

}  // namespace
}  // namespace tavro::text
