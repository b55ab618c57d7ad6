// The one reading of UTF-8: which byte runs are a character, and which code
// point each one is; and its one writing.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/utf8.h"

namespace tavro {
namespace {

TEST(Utf8, LengthAndCodePointOverATable) {
  struct Row {
    const char* name;
    std::string bytes;
    std::size_t length;
    char32_t code_point;  // looked at only when length > 0
  };
  const std::vector<Row> rows = {
      {"ascii", "A", 1, U'A'},
      {"two bytes", "\xC3\xA9", 2, U'\u00E9'},
      {"three bytes", "\xE2\x82\xAC", 3, U'\u20AC'},
      {"four bytes", "\xF0\x9F\x8E\xA7", 4, U'\U0001F3A7'},
      {"the last code point", "\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
      {"lone continuation byte", "\x80", 0, 0},
      {"Latin-1 letter", "\xE9z", 0, 0},
      {"overlong two bytes", "\xC0\xAF", 0, 0},
      {"overlong three bytes", "\xE0\x80\xAF", 0, 0},
      {"overlong four bytes", "\xF0\x80\x80\xAF", 0, 0},
      {"encoded surrogate", "\xED\xA0\x80", 0, 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
      {"lead byte F5", "\xF5\x80\x80\x80", 0, 0},
      {"cut short at the end", "\xE2\x82", 0, 0},
      {"cut short by ascii", "\xE2" "A\xAC", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t length = utf8_char_length(row.bytes, 0);
    EXPECT_EQ(length, row.length);
    if (length > 0) {
      EXPECT_EQ(utf8_code_point(row.bytes, 0, length), row.code_point);
    }
  }
}

TEST(Utf8, MeasuresFromTheGivenPlace) {
  const std::string text = "a\xC3\xA9\xFF";
  EXPECT_EQ(utf8_char_length(text, 1), 2u);
  EXPECT_EQ(utf8_char_length(text, 3), 0u);
}

// Each form's first and last code point, the edges of the surrogates, and
// what is no character. Whatever is written reads back as one well-formed
// character.
TEST(Utf8, AppendWritesEachFormAtItsBoundaries) {
  struct Row {
    char32_t code_point;
    std::string bytes;
  };
  const std::string replacement = "\xEF\xBF\xBD";
  const std::vector<Row> rows = {
      {0x0, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xD7FF, "\xED\x9F\xBF"},
      {0xD800, replacement},
      {0xDBFF, replacement},
      {0xDC00, replacement},
      {0xDFFF, replacement},
      {0xE000, "\xEE\x80\x80"},
      {0xFFFD, replacement},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, replacement},
      {0x1FFFFF, replacement},
      {0xFFFFFFFF, replacement},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<std::uint32_t>(row.code_point));
    std::string out = "a";  // appends, keeping what is there
    append_utf8(out, row.code_point);
    EXPECT_EQ(out, "a" + row.bytes);
    const std::size_t length = utf8_char_length(out, 1);
    ASSERT_EQ(length, row.bytes.size());
    const bool character = row.bytes != replacement || row.code_point == kReplacementChar;
    EXPECT_EQ(utf8_code_point(out, 1, length), character ? row.code_point : kReplacementChar);
  }
}

}  // namespace
}  // namespace tavro
