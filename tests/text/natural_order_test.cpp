/*
 * Checks how a name becomes a natural key: lower-cased text tokens and number tokens, with Roman
 * numerals read after a few prefix words. It then checks that natural_key_less orders names by
 * those keys, and that path overloads key only the last name. It also checks that the stable sorts
 * keep tied names in input order, and that the single byte string natural_sort_key orders every
 * pair as the token keys do. Random-name tests confirm the comparison is a strict weak order,
 * which std::sort needs.
 */
#include "text/natural_order.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace tavro::text {
namespace {

// "'part '|#2": text tokens quoted, number tokens after '#'.
std::string show(const NaturalKey& key) {
  std::string out;
  for (const Token& t : key) {
    if (!out.empty()) out += '|';
    // Text tokens print lower-cased, as the key holds them, so rows can state case folding
    // directly.
    out += t.kind == Token::Kind::kNumber ? "#" + std::to_string(t.number) : "'" + t.text + "'";
  }
  return out;
}

TEST(NaturalKey, Tokens) {
  struct Row {
    const char* name;
    std::string in, key;
  };
  // Digit runs drop leading zeros and hold at 18446744073709551615, the largest 64-bit unsigned
  // value, instead of wrapping. A Roman numeral of at most six letters counts only right after a
  // whole-word prefix such as part, book, volume or cd. A letter smaller than the next subtracts,
  // so IIX is +1 -1 +10 = 10. Only the first qualifying prefix is read.
  const std::vector<Row> rows = {
      {"empty", "", ""},
      {"text and number", "Chapter 10", "'chapter '|#10"},
      {"leading zeros do not matter", "007", "#7"},
      {"saturates instead of wrapping", "1234567890123456789012345", "#18446744073709551615"},
      {"just below saturation", "18446744073709551614", "#18446744073709551614"},
      {"roman after part word", "Part II", "'part '|#2"},
      {"arabic after part word", "Part 2", "'part '|#2"},
      {"rest after the numeral stays", "Book IV: End", "'book '|#4|': end'"},
      {"subtractive rule", "Volume XLII", "'volume '|#42"},
      {"smaller before larger subtracts", "Part IIX", "'part '|#10"},
      {"c disqualifies", "Part Civ", "'part civ'"},
      {"seven letters are too many", "Part Iiiiiii", "'part iiiiiii'"},
      {"six letters are fine", "Part iiiiii", "'part '|#6"},
      {"a non-numeral letter in the word", "Part Ivy", "'part ivy'"},
      {"vol. is not vol-blank", "vol. ii", "'vol. ii'"},
      {"prefix inside a word is not a match", "The Departure Part II",
       "'the departure part '|#2"},
      {"prefix at the very end", "Part ", "'part '"},
      {"digits are cut out first", "Disc 2", "'disc '|#2"},
      {"later prefix when the earlier fails", "Part Z CD III", "'part z cd '|#3"},
      {"only the first qualifying prefix", "Part V Part II", "'part '|#5|' part ii'"},
      {"only the first occurrence of a prefix", "Part Z Part II", "'part z part ii'"},
      {"final sigma", "ΟΔΟΣ 1", "'οδος '|#1"},
      {"non-ascii digits are text", "٣ a", "'٣ a'"},
      {"kelvin sign lowers to k", "\u212A9", "'k'|#9"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(show(natural_key(r.in)), r.key);
  }
}

TEST(NaturalOrder, ComparesNames) {
  enum Rel { kLess, kEqual, kGreater };
  struct Row {
    std::string a, b;
    Rel rel;
  };
  // Number tokens sort before text, so '1 Intro' precedes 'Intro'. A key that is a prefix of
  // another comes first. Text compares bytes unsigned, so 'z' (0x7A) precedes é's lead byte 0xC3.
  const std::vector<Row> rows = {
      {"Chapter 2", "Chapter 10", kLess},
      {"chapter 2", "CHAPTER 2", kEqual},
      {"1 Intro", "Intro", kLess},
      {"Intro", "Intro 1", kLess},
      {"Part II", "Part 2", kEqual},
      {"Book IV", "Book V", kLess},
      {"Volume 41", "Volume XLII", kLess},
      {"01 a", "1 A", kEqual},
      {"a", "b", kLess},
      {"z", "é", kLess},  // bytes compare unsigned
      {"", "a", kLess},
      {"", "", kEqual},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.a + " vs " + r.b);
    // Asking both directions catches keys that compare less each way; kEqual rows need neither
    // direction to report less.
    EXPECT_EQ(natural_key_less(natural_key(r.a), natural_key(r.b)), r.rel == kLess);
    EXPECT_EQ(natural_key_less(natural_key(r.b), natural_key(r.a)), r.rel == kGreater);
  }
}

TEST(NaturalOrder, FileNameKeysOfPaths) {
  struct Row {
    const char* name;
    std::string path, same_key_as;
  };
  // Only the last name counts, with trailing separators and a final '.' passed over. A path ending
  // in '..', a bare root, a drive or a share alone gives an empty key.
  const std::vector<Row> rows = {
      {"file name of a drive path", "C:\\Books\\Part II", "Part 2"},
      {"trailing separator ignored", "C:\\Books\\A 2\\", "a 2"},
      {"forward slashes", "/home/u/Books/Chapter 3.mp3", "chapter 3.mp3"},
      {"trailing dot passed over", "C:\\Books\\Saga\\.", "saga"},
      {"only a root", "C:\\", ""},
      {"only a drive", "C:", ""},
      {"dot alone", ".", ""},
      {"ends in dot-dot", "C:\\Books\\..", ""},
      {"unc share alone", "\\\\server\\share", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(show(name_natural_key(r.path)), show(natural_key(r.same_key_as)));
    EXPECT_EQ(show(name_natural_key(std::filesystem::path(r.path))),
              show(natural_key(r.same_key_as)));
  }
  // Folders above the file name never count.
  EXPECT_TRUE(natural_key_less(name_natural_key("C:\\A\\2"), name_natural_key("C:\\B\\10")));
  // Here '2' still sorts before '10' although folder Z follows A, so the folders play no part.
  EXPECT_TRUE(natural_key_less(name_natural_key(std::string_view("C:\\Z\\2")),
                               name_natural_key(std::string_view("C:\\A\\10"))));
  EXPECT_TRUE(natural_key_less(name_natural_key(std::filesystem::path("/z/Part II")),
                               name_natural_key(std::filesystem::path("/a/Part 3"))));
}

TEST(NaturalOrder, SortsAreStable) {
  std::vector<std::string> names = {"01 a", "Chapter 10", "1 A", "Chapter 2", "Intro 1",
                                    "Intro",  "1 Intro",    "001 a"};
  // '01 a', '1 A' and '001 a' share one key, so they stay in their input order ahead of '1 Intro',
  // whose ' intro' follows ' a'.
  stable_sort_natural(names, [](const std::string& s) { return std::string_view(s); });
  const std::vector<std::string> expected = {"01 a",  "1 A",       "001 a",      "1 Intro",
                                             "Chapter 2", "Chapter 10", "Intro", "Intro 1"};
  EXPECT_EQ(names, expected);

  std::vector<std::filesystem::path> paths = {"/b/01 x.mp3", "/a/10.mp3", "/c/1 X.mp3", "/d/2.mp3"};
  // Paths are ordered by file name alone. '01 x.mp3' and '1 X.mp3' tie and keep input order, and 2
  // precedes 10 although /d follows /a.
  stable_sort_by_name(paths);
  const std::vector<std::filesystem::path> by_name = {"/b/01 x.mp3", "/c/1 X.mp3", "/d/2.mp3",
                                                      "/a/10.mp3"};
  EXPECT_EQ(paths, by_name);

  // Only '/' separates names: "z\\1" is one name and sorts after "a".
  std::vector<std::filesystem::path> folders = {"/l/z\\1", "/l/a", "/l/b/"};
  stable_sort_by_name(folders);
  EXPECT_EQ(folders, (std::vector<std::filesystem::path>{"/l/a", "/l/b/", "/l/z\\1"}));
}

// Sorting with a comparator that is not a strict weak order is undefined
// behaviour, so check the four laws on many random names.
TEST(NaturalOrder, IsAStrictWeakOrderOnRandomNames) {
  // These pieces mix case, prefix words, numbers beyond 64 bits and characters whose lower-casing
  // changes length, so keys of many shapes meet.
  const std::vector<std::string> pieces = {
      "a",  "B",  "1",    "01",  "10",  "0",     "part ", "Part ", "book ", "vol ", "cd ",
      "ii", "IV", "x",    "L",   " ",   "é",     "É",     "Σ",     "ς",     "ß",    "SS",
      "-",  ".",  "İ",    "\u212A", "99999999999999999999999", "٣", "disc "};
  // A fixed seed gives the same names, and the same failure, on every run.
  std::mt19937 rng(20261213);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 5);
  std::vector<NaturalKey> keys;
  std::vector<std::string> names;
  for (int i = 0; i < 150; ++i) {
    std::string name;
    for (int n = length(rng); n > 0; --n) name += pieces[pick(rng)];
    names.push_back(name);
    keys.push_back(natural_key(name));
  }
  const auto less = [&](std::size_t i, std::size_t j) { return natural_key_less(keys[i], keys[j]); };
  const auto equiv = [&](std::size_t i, std::size_t j) { return !less(i, j) && !less(j, i); };
  const std::size_t n = keys.size();
  // Irreflexivity, asymmetry, transitivity and transitivity of equivalence are checked over all
  // 150 keys built once above. That is millions of comparisons, and ASSERT stops at the first
  // broken law.
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_FALSE(less(i, i)) << names[i];
    for (std::size_t j = 0; j < n; ++j) {
      if (less(i, j)) {
        ASSERT_FALSE(less(j, i)) << names[i] << " / " << names[j];
      }
      for (std::size_t k = 0; k < n; ++k) {
        if (less(i, j) && less(j, k)) {
          ASSERT_TRUE(less(i, k)) << names[i] << " / " << names[j] << " / " << names[k];
        }
        if (equiv(i, j) && equiv(j, k)) {
          ASSERT_TRUE(equiv(i, k)) << names[i] << " / " << names[j] << " / " << names[k];
        }
      }
    }
  }
}

// The sorts compare one byte string per name; it must order every pair of
// names exactly as their token keys do, NUL bytes and huge numbers included.
TEST(NaturalOrder, SortKeyBytesFollowTheTokenOrder) {
  // NUL, 0x01 and 0xFF sit at the edges of byte order. Two digit runs that saturate to one value
  // must still tie in the byte key.
  const std::vector<std::string> pieces = {
      "a",  "B", "1", "01", "10", "0", "part ", "Part ", "vol ", "ii", "IV", " ", "\xC3\xA9", "\xCE\xA3",
      "ß", "-", std::string(1, '\0'), "\x01", "\xFF", "18446744073709551615", "99999999999999999999999"};
  std::mt19937 rng(20261214);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 4);
  std::vector<std::string> names = {"", "a", "a1", "a 1", "a\0", "a\0b", "ab"};
  for (int i = 0; i < 300; ++i) {
    std::string name;
    for (int n = length(rng); n > 0; --n) name += pieces[pick(rng)];
    names.push_back(name);
  }
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      // String < is plain byte comparison, so this asserts that the byte key alone reproduces
      // natural_key_less for every ordered pair.
      ASSERT_EQ(natural_sort_key(a) < natural_sort_key(b), natural_key_less(natural_key(a), natural_key(b)))
          << testing::PrintToString(a) << " / " << testing::PrintToString(b);
    }
  }
}

TEST(DiscNumber, ReadsTheDiscAtTheEnd) {
  struct Row {
    const char* name;
    std::string in;
    bool found;
    std::string base;
    std::uint32_t disc;
  };
  // A disc keyword (disc, disk or cd) must stand as its own word and be followed by blanks and one
  // to three digits at the end. Closing brackets and blanks after the digits are skipped. The base
  // before it is trimmed of joiners such as ' - ', '-', '_' or an opening bracket.
  const std::vector<Row> rows = {
      {"keyword begins the name", "Disc 1", true, "", 1},
      {"base trimmed of its joiner", "Saga - CD 02", true, "Saga", 2},
      {"keyword in parentheses", "Book (Disk 3)", true, "Book", 3},
      {"no space needed", "CD1", true, "", 1},
      {"closing signs and blanks skipped", "The Disc 12 ]", true, "The", 12},
      {"keyword after a hyphen", "x-cd 2", true, "x", 2},
      {"three digits", "Saga_Disc 007", true, "Saga", 7},
      {"tab counts as white space", "Saga Disc\t4", true, "Saga", 4},
      {"base keeps its letter case", "The SAGA [cd 5]", true, "The SAGA", 5},
      {"base cut where it was written, not where lower-casing moved it", "İİİ Disc 2", true,
       "İİİ", 2},
      {"shrinking characters before the keyword", "\u212A\u212A cd 3", true, "\u212A\u212A", 3},
      {"keyword glued to letters", "ABCD 1", false, "", 0},
      {"keyword glued to letters, lower", "mydisc 2", false, "", 0},
      {"keyword glued to a digit", "x1cd 2", false, "", 0},
      {"four digits", "Disc 1000", false, "", 0},
      {"digits only", "12", false, "", 0},
      {"no digits", "Disc", false, "", 0},
      {"hyphen between keyword and number", "Disc-2", false, "", 0},
      {"hash between keyword and number", "Disc #2", false, "", 0},
      {"longer word", "Discovery 2", false, "", 0},
      {"only white space before the number", "   2", false, "", 0},
      {"empty", "", false, "", 0},
      {"only closers", " ) ]", false, "", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::optional<DiscReading> d = disc_number(r.in);
    // Asserting the found flag ends the row before d is read when nothing was expected.
    ASSERT_EQ(d.has_value(), r.found);
    if (!d) continue;
    EXPECT_EQ(d->base, r.base);
    EXPECT_EQ(d->disc, r.disc);
  }
}

TEST(SlashPath, ReplacesBackslashesOnly) {
  struct Row {
    std::string in, out;
  };
  // Only backslashes change; '.', '..', doubled leading separators and trailing ones stay as
  // written.
  const std::vector<Row> rows = {
      {"C:\\Books\\A\\01.mp3", "C:/Books/A/01.mp3"},
      {"C:/Books/A/01.mp3", "C:/Books/A/01.mp3"},
      {"C:\\Books\\.\\..\\X\\", "C:/Books/./../X/"},
      {"\\\\server\\Share", "//server/Share"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(slash_path(r.in), r.out);
  }
  // Text is only made valid.
  EXPECT_EQ(slash_path("bad \xFF byte"), "bad \uFFFD byte");
}

}  // namespace
}  // namespace tavro::text
