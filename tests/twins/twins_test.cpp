/*
 * Checks how library book records are paired with PC client records. title_key and author_words
 * normalise texts, author_match decides whether two authors can be the same, and find_twins maps a
 * library id to at most one PC id. An equal id wins first. Otherwise an equal non-empty title key
 * pairs among PC records whose author does not contradict, and the closest duration is chosen,
 * with ties and NaN keeping the earlier choice. Library records whose id starts with "pc:" get no
 * twin, and one PC record may be the twin of several library records.
 */
#include "twins/twins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tavro::twins {
namespace {

// A record shaped like the library's and the PC client's book records, to
// show that the template entry point needs only the four fields.
struct Rec {
  // The four fields find_twins reads: the id, the title, the author and, in dur, the duration.
  std::string id, title, author;
  double dur = 0;
  std::string series;  // fields find_twins does not read are fine
};

// The whole title is lower-cased at once, so context rules like the final sigma apply. Bracketed
// parts are dropped with one depth count shared by all bracket kinds, apostrophes vanish without a
// gap, and other punctuation becomes a blank. Stop words go unless nothing else is left. For
// example, in "A (b] c) d" the opener raises the depth to 1 and "]" brings it back to 0. That
// leaves "A c d", and without the stop word "a" the key is "c d".
TEST(TitleKey, NormalisesTitles) {
  struct Row {
    const char* name;
    std::string title, key;
  };
  const std::vector<Row> rows = {
      {"stop words and brackets dropped", "The Glass Orchard (Unabridged)", "glass orchard"},
      {"plain", "Glass Orchard", "glass orchard"},
      {"apostrophe dropped without a blank", "Wren's Crossing", "wrens crossing"},
      {"right single quotation mark", "Wren\u2019s Crossing", "wrens crossing"},
      {"only stop words keeps them all", "The", "the"},
      {"only stop words, several", "The A-Audiobook", "the a audiobook"},
      {"empty", "", ""},
      {"no word at all", "-- !! --", ""},
      {"bracket joins its neighbours", "Night(Unabridged)Harbor", "nightharbor"},
      {"bracket kinds are not matched", "A (b] c) d", "c d"},
      {"stray closer never goes below zero", "x) y", "x y"},
      {"unclosed opener drops the rest", "Salt [and Ember", "salt"},
      {"punctuation becomes a blank", "Salt&Ember:  Part-2", "salt ember part 2"},
      {"unicode letters and numbers kept", "ÉCOLE Ⅻ ٣", "école ⅻ ٣"},
      {"final sigma by the whole-text rule", "ΟΔΟΣ, ΟΔΟΣ", "οδος οδος"},
      {"dotted capital I lower-cases fully", "İZMİR", "i\u0307zmi\u0307r"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(title_key(r.title), r.key);
  }
}

// Words are lower-cased and kept in order, with repeats, if at least three bytes long and not
// "and". "Ëa" is three bytes in UTF-8 and stays, while "Bo" and the initials do not.
TEST(AuthorWords, KeepsLongRuns) {
  struct Row {
    const char* name;
    std::string author;
    std::vector<std::string> words;
  };
  const std::vector<Row> rows = {
      {"initials are too short", "M. A. Quillon", {"quillon"}},
      {"comma form", "Quillon, M.A.", {"quillon"}},
      {"and is left out", "Jo and Al", {}},
      {"repeats and order kept", "Venn Ash venn", {"venn", "ash", "venn"}},
      {"three bytes of two letters count", "Ëa Bo", {"ëa"}},
      {"digits are word characters", "R2D2 Unit", {"r2d2", "unit"}},
      {"empty", "", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(author_words(r.author), r.words);
  }
}

// Two authors match when they share a kept word, or when either has no kept words, so "Jo and Al"
// matches anyone. Each pair is tried in both orders.
TEST(AuthorMatch, OnlySharedWordsOrSilenceMatch) {
  struct Row {
    const char* name;
    std::string a, b;
    bool match;
  };
  const std::vector<Row> rows = {
      {"initials against comma form", "M. A. Quillon", "Quillon, M.A.", true},
      {"one shared word is enough", "T.J. Venn", "Venn", true},
      {"no words matches everything", "Jo and Al", "Mara Quillon", true},
      {"empty author matches", "", "Mara Quillon", true},
      {"case ignored", "MARA QUILLON", "mara quillon", true},
      {"disjoint authors", "Mara Quillon", "Tobias Venn", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(author_match({"x", "t", r.a, 0}, {"y", "t", r.b, 0}), r.match);
    EXPECT_EQ(author_match({"x", "t", r.b, 0}, {"y", "t", r.a, 0}), r.match);
  }
}

// In the closest duration row, 3650 is 50 from both 3600 and 3700, so the earlier p1 stays. At
// 3690, p2 is 10 away against 90 and wins. A NaN duration compares false every way, so a NaN best
// is never beaten and a NaN candidate never beats.
TEST(FindTwins, PairsBooks) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    std::vector<Rec> books, pcs;
    TwinsMap expected;
  };
  const std::vector<Row> rows = {
      {"same id wins over differing titles",
       {{"C:/Books/A", "One Title", "Mara Quillon", 100}},
       {{"p1", "One Title", "Mara Quillon", 100}, {"C:/Books/A", "Other", "Tobias Venn", 5}},
       {{"C:/Books/A", "C:/Books/A"}}},
      {"title key pairs through stop words and brackets",
       {{"a", "The Glass Orchard (Unabridged)", "Mara Quillon", 3600}},
       {{"p1", "Glass Orchard", "Quillon, M.", 3600}},
       {{"a", "p1"}}},
      {"closest duration, ties keep the earlier",
       {{"a", "Salt", "", 3650}},
       {{"p1", "Salt", "", 3600}, {"p2", "Salt", "", 3700}},
       {{"a", "p1"}}},
      {"strictly closer later book wins",
       {{"a", "Salt", "", 3690}},
       {{"p1", "Salt", "", 3600}, {"p2", "Salt", "", 3700}},
       {{"a", "p2"}}},
      {"NaN best is never replaced",
       {{"a", "Salt", "", 3600}},
       {{"p1", "Salt", "", nan}, {"p2", "Salt", "", 3600}},
       {{"a", "p1"}}},
      {"NaN later book never replaces",
       {{"a", "Salt", "", 3600}},
       {{"p1", "Salt", "", 10}, {"p2", "Salt", "", nan}},
       {{"a", "p1"}}},
      {"contradicting author is never chosen, even alone",
       {{"a", "Salt", "Mara Quillon", 100}},
       {{"p1", "Salt", "Tobias Venn", 100}},
       {}},
      {"author filter before duration",
       {{"a", "Salt", "Mara Quillon", 100}},
       {{"p1", "Salt", "Tobias Venn", 100}, {"p2", "Salt", "Quillon", 900}},
       {{"a", "p2"}}},
      {"empty title never pairs by title",
       {{"a", "", "", 100}},
       {{"p1", "", "", 100}},
       {}},
      {"downloaded PC books are skipped, same id or not",
       {{"pc:p1", "Salt", "", 100}, {"pc:x", "Salt", "", 100}},
       {{"pc:p1", "Salt", "", 100}, {"p1", "Salt", "", 100}},
       {}},
      {"several library books may share one twin",
       {{"a", "Salt", "", 1}, {"b", "Salt", "", 2}},
       {{"p1", "Salt", "", 1}},
       {{"a", "p1"}, {"b", "p1"}}},
      {"first PC book with the same id",
       {{"a", "x", "", 1}},
       {{"a", "y", "", 1}, {"a", "z", "", 1}},
       {{"a", "a"}}},
      {"empty lists", {}, {}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(find_twins(r.books, r.pcs), r.expected);
  }
}

TEST(FindTwins, FirstOfDuplicatePcIdsIsTheTwin) {
  // The two PC books differ only by position; the map must name the first.
  const std::vector<Rec> books = {{"lib", "T", "", 0}};
  const std::vector<Rec> pcs = {{"lib", "T", "", 0}, {"lib", "T", "", 0}};
  // twin_candidates builds the candidate form of each list, so this checks the span overload of
  // find_twins beside the template one used above.
  const std::vector<TwinCandidate> a = twin_candidates(books);
  const std::vector<TwinCandidate> b = twin_candidates(pcs);
  const TwinsMap m = find_twins(std::span<const TwinCandidate>(a), std::span<const TwinCandidate>(b));
  // The map holds one entry per library id, here only "lib".
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m.at("lib"), "lib");
}

}  // namespace
}  // namespace tavro::twins
