/*
 * Checks that decode_utf8_lossy passes well-formed UTF-8 through unchanged and puts one U+FFFD in
 * place of each maximal ill-formed part, with one table row per case. For example, "\xE2\x82z" is
 * a valid three-byte prefix cut short by 'z', so both bytes become a single replacement, while
 * "\xE0\x80\xAF" gives three, because E0 cannot be followed by 80 and each byte then stands alone.
 */
#include "sabp/lossy_utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace tavro::sabp {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// The bytes are handed over as pointer and size rather than as a C string, so an embedded NUL is
// decoded like any other byte.
std::string decode(const std::string& s) {
  return decode_utf8_lossy({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

TEST(LossyUtf8Test, ReplacesEachMaximalIllFormedPart) {
  const struct {
    std::string name;
    std::string in;
    std::string out;
  } rows[] = {
      {"empty", "", ""},
      {"ASCII", "Kapitel 7.mp3", "Kapitel 7.mp3"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA7", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA7"},
      {"NUL byte kept", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"Java's two-byte zero", "\xC0\x80", R + R},
      {"Java's surrogate pair", "\xED\xA0\xBC\xED\xBE\xA7", R + R + R + R + R + R},
      {"lone continuation byte", "a\x80z", "a" + R + "z"},
      {"lead byte at the end", "ab\xE2", "ab" + R},
      {"cut three-byte sequence", "\xE2\x82z", R + "z"},
      {"cut four-byte sequence", "\xF0\x9F\x8E", R},
      {"overlong three-byte form", "\xE0\x80\xAF", R + R + R},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"bytes that never lead", "\xC1\xF5\xFF", R + R + R},
      {"good byte after a broken lead is kept", "\xC3" "A", R + "A"},
  };
  for (const auto& row : rows) {
    // The row name labels any failure, and EXPECT_EQ lets the loop go on to the later rows.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(decode(row.in), row.out);
  }
}

}  // namespace
}  // namespace tavro::sabp
