/*
 * Checks the text layer's Unicode helpers against fixed rows and against ICU itself. It covers
 * full lower and upper casing through to_lower, to_upper and CaseMapped, which also records, for
 * each mapped byte, where its character starts in the source. It also covers UTF-8 validation,
 * repair, encoding and decoding, and character property queries. CaseMapped's ASCII path and its
 * shortcut for text whose only changes are ASCII letters are each compared with the full mapping,
 * the second by asking icu::CaseMap for every character below U+20000.
 */
#include "text/unicode.h"

#include <gtest/gtest.h>
#include <unicode/bytestream.h>
#include <unicode/casemap.h>

#include <string>
#include <vector>

#include "base/utf8.h"

namespace tavro::text {
namespace {

TEST(CaseMapping, FullLowerAndUpperCasing) {
  struct Row {
    const char* name;
    std::string in, lower, upper;
  };
  const std::vector<Row> rows = {
      {"ascii", "Abc 12", "abc 12", "ABC 12"},
      {"final sigma at word end", "ΟΔΟΣ ΟΔΟΣ", "οδος οδος", "ΟΔΟΣ ΟΔΟΣ"},
      {"lone sigma is not final", "Σ", "σ", "Σ"},
      {"dotted capital I grows", "İ", "i\u0307", "İ"},
      {"kelvin sign shrinks", "\u212A", "k", "\u212A"},
      {"sharp s expands upwards", "ß", "ß", "SS"},
      {"dotless i is not turkish-lowered", "I", "i", "I"},
      {"dotless small i uppers to ascii", "ı", "ı", "I"},
      {"empty", "", "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(to_lower(r.in), r.lower);
    EXPECT_EQ(to_upper(r.in), r.upper);
  }
}

// Plain ASCII text takes a path of its own; it must agree with the Unicode
// mapping that text with one non-ASCII character goes through.
TEST(CaseMapping, AsciiAgreesWithTheUnicodeMapping) {
  std::string ascii;
  // All 128 ASCII bytes, NUL and the controls included, so no byte is left out of the comparison.
  for (int c = 0; c < 0x80; ++c) ascii += static_cast<char>(c);
  const std::string accent = "\xC3\xA9";  // é, the same both ways
  // Appending é forces the Unicode path. The ASCII part must come out the same, and é must upper
  // to É, the bytes C3 89.
  EXPECT_EQ(to_lower(ascii) + accent, to_lower(ascii + accent));
  EXPECT_EQ(to_upper(ascii) + "\xC3\x89", to_upper(ascii + accent));
  for (const bool upper : {false, true}) {
    const CaseMapped plain = upper ? CaseMapped::upper(ascii) : CaseMapped::lower(ascii);
    const CaseMapped mixed = upper ? CaseMapped::upper(ascii + accent) : CaseMapped::lower(ascii + accent);
    // The mixed text's first 128 bytes come from the ASCII part because é follows it. Source
    // positions must also agree for every index up to and including the end of that part.
    ASSERT_EQ(plain.text(), mixed.text().substr(0, ascii.size()));
    for (std::size_t i = 0; i <= ascii.size(); ++i) EXPECT_EQ(plain.source_pos(i), mixed.source_pos(i)) << i;
  }
}

// Text whose only changes are ASCII letters skips the full mapping; every
// character from U+0080 to U+1FFFF, between ASCII letters and after a
// capital sigma, must still come out as the full mapping gives it.
TEST(CaseMapping, LowerCaseShortcutAgreesForEveryCharacter) {
  // Surrogates are skipped as they are no characters. Every other code point is placed after A and
  // before "b" and a capital sigma, so both its own mapping and its effect on the sigma's context
  // are compared.
  for (char32_t cp = 0x80; cp < 0x20000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string s = "A";
    append_utf8(s, cp);
    s += "b\xCE\xA3";
    std::string want;
    icu::StringByteSink<std::string> sink(&want);
    UErrorCode status = U_ZERO_ERROR;
    // ICU's own UTF-8 lowering with the root locale "" and no edit record gives the reference
    // text; status must stay a success.
    icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), sink, nullptr,
                              status);
    ASSERT_TRUE(U_SUCCESS(status));
    // ASSERT stops the loop at the first differing character, which is printed in hex.
    ASSERT_EQ(to_lower(s), want) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
    ASSERT_EQ(CaseMapped::lower(s).text(), want) << "U+" << std::hex << static_cast<std::uint32_t>(cp);
  }
}

// source_pos(i) gives the input offset where the character behind mapped byte i starts, and the
// mapped size maps to the input size. For example, "ßa" uppers to "SSA": both S bytes come from 0,
// A from 2, and the end is 3. An unchanged multibyte letter floors its inner byte to its start, so
// byte 2 of "a\xC3\xA9" gives 1.
TEST(CaseMapping, PositionsMapBackToCharacterStarts) {
  struct Row {
    const char* name;
    std::string in;
    bool upper;
    std::string mapped;
    std::vector<std::size_t> source_of;  // one per mapped byte, plus the end
  };
  const std::vector<Row> rows = {
      {"unchanged bytes map one to one", "ab", false, "ab", {0, 1, 2}},
      {"grown character maps every byte to its start", "İx", false, "i\u0307x", {0, 0, 0, 2, 3}},
      {"shrunk character", "a\u212Ab", false, "akb", {0, 1, 4, 5}},
      {"upper expansion", "ßa", true, "SSA", {0, 0, 2, 3}},
      {"ill-formed bytes pass through", "A\xFF" "B", false, "a\xFF" "b", {0, 1, 2, 3}},
      {"unchanged letter floors inside itself", "A\xC3\xA9", false, "a\xC3\xA9", {0, 1, 1, 3}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const CaseMapped m = r.upper ? CaseMapped::upper(r.in) : CaseMapped::lower(r.in);
    ASSERT_EQ(m.text(), r.mapped);
    for (std::size_t i = 0; i < r.source_of.size(); ++i) {
      EXPECT_EQ(m.source_pos(i), r.source_of[i]) << "byte " << i;
      // Every position handed back must be a character boundary of the input.
      EXPECT_TRUE(is_char_boundary(r.in, m.source_pos(i)));
    }
  }
}

// Repair writes one U+FFFD per maximal ill-formed part. An overlong form, a surrogate half or a
// form above U+10FFFF gives one per byte, while a truncated E2 82 gives one in all. Some rows put
// a bad byte after 16 ASCII bytes, or a two-byte character across bytes 7 and 8.
TEST(Utf8, ValidityAndRepair) {
  struct Row {
    const char* name;
    std::string in;
    bool valid;
    std::string repaired;
  };
  const std::string r = "\uFFFD";
  const std::vector<Row> rows = {
      {"ascii", "abc", true, "abc"},
      {"two to four byte forms", "é€😀", true, "é€😀"},
      {"stray continuation", "a\x80" "b", false, "a" + r + "b"},
      {"bad lead byte", "\xFF", false, r},
      {"overlong slash", "\xC0\xAF", false, r + r},
      {"surrogate half", "\xED\xA0\x80", false, r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, r + r + r + r},
      {"truncated sequence is one maximal part", "x\xE2\x82", false, "x" + r},
      {"truncated then ascii", "\xE2\x82" "a", false, r + "a"},
      {"bad byte after whole ascii words", "abcdefghijklmnop\x80", false, "abcdefghijklmnop" + r},
      {"truncated at the end of a word", "abcdef\xE2\x82", false, "abcdef" + r},
      {"character across a word edge", "abcdefg\xC3\xA9xyz", true, "abcdefg\xC3\xA9xyz"},
      {"empty", "", true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(is_valid_utf8(row.in), row.valid);
    EXPECT_EQ(to_valid_utf8(row.in), row.repaired);
    // Whatever the input, the repaired text must itself validate.
    EXPECT_TRUE(is_valid_utf8(to_valid_utf8(row.in)));
  }
}

TEST(Utf8, EncodeDecodeRoundTrip) {
  // Covers NUL, the first values of the two- and three-byte forms, U+FFFD, a four-byte form and
  // U+10FFFF, the highest code point.
  for (char32_t cp : {U'\0', U'A', U'\u00E9', U'\u0800', U'\uFFFD', U'\U0001F600', U'\U0010FFFF'}) {
    std::string s;
    append_utf8(s, cp);
    const Utf8Char c = decode_utf8(s, 0);
    EXPECT_TRUE(c.valid);
    EXPECT_EQ(c.cp, cp);
    EXPECT_EQ(c.len, s.size());
  }
  std::string bad;
  append_utf8(bad, 0xD800);  // a surrogate is no character
  // append_utf8 writes U+FFFD for a surrogate instead of encoding it.
  EXPECT_EQ(bad, "\uFFFD");
}

// White space follows the Unicode property, so the zero width space is not white. Circled capital
// A and Roman numeral twelve count as alphabetic and uppercase, and the numeral and superscript
// two also count as numeric.
TEST(Properties, UnicodeCharacterClasses) {
  struct Row {
    const char* name;
    char32_t cp;
    bool white, alpha, upper, numeric;
  };
  const std::vector<Row> rows = {
      {"ascii blank", U' ', true, false, false, false},
      {"no-break space", U'\u00A0', true, false, false, false},
      {"ideographic space", U'\u3000', true, false, false, false},
      {"zero width space is not white", U'\u200B', false, false, false, false},
      {"capital A", U'A', false, true, true, false},
      {"small e acute", U'\u00E9', false, true, false, false},
      {"circled capital A", U'\u24B6', false, true, true, false},
      {"ascii digit", U'7', false, false, false, true},
      {"arabic-indic digit", U'\u0663', false, false, false, true},
      {"roman numeral twelve", U'\u216B', false, true, true, true},
      {"superscript two", U'\u00B2', false, false, false, true},
      {"apostrophe", U'\'', false, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(is_white_space(r.cp), r.white);
    EXPECT_EQ(is_alphabetic(r.cp), r.alpha);
    EXPECT_EQ(is_uppercase(r.cp), r.upper);
    EXPECT_EQ(is_numeric(r.cp), r.numeric);
  }
}

}  // namespace
}  // namespace tavro::text
