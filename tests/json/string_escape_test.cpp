/*
 * Checks string escaping in both directions. Each row pairs raw text with the exact JSON that
 * Writer must produce. That JSON must read back through Reader to the original text and must also
 * parse to it with nlohmann::json, so all three agree. string_text_size is compared with the
 * written length, so it must count exactly the bytes Writer::string emits. A second table feeds
 * only the Reader: escapes the Writer never emits, and inputs it must refuse, each with its exact
 * error message.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json/reader.h"
#include "json/writer.h"

namespace tavro::json {
namespace {

// name labels the row in failure output through SCOPED_TRACE; json includes the surrounding
// quotes.
struct EscapeRow {
  const char* name;
  std::string text;
  std::string json;
};

TEST(StringEscape, OneRowPerRule) {
  const EscapeRow rows[] = {
      {"quotation mark", "a\"b", R"("a\"b")"},
      {"backslash", "a\\b", R"("a\\b")"},
      {"backspace", "\b", R"("\b")"},
      {"tab", "\t", R"("\t")"},
      {"line feed", "\n", R"("\n")"},
      {"form feed", "\f", R"("\f")"},
      {"carriage return", "\r", R"("\r")"},
      {"NUL", std::string(1, '\0'), R"("\u0000")"},
      {"other control", "\x01", R"("\u0001")"},
      {"vertical tab", "\x0b", R"("\u000b")"},
      {"last control", "\x1f", R"("\u001f")"},
      {"solidus copied", "a/b", R"("a/b")"},
      {"DEL copied", "\x7f", "\"\x7f\""},
      {"non-ASCII copied", "Stra\xc3\x9f" "e", "\"Stra\xc3\x9f" "e\""},
      {"four-byte character copied", "\xf0\x9f\x8e\xa7", "\"\xf0\x9f\x8e\xa7\""},
      {"U+2028 copied", "\xe2\x80\xa8", "\"\xe2\x80\xa8\""},
      {"empty", "", R"("")"},
  };
  for (const EscapeRow& row : rows) {
    SCOPED_TRACE(row.name);
    Writer w;
    w.string(row.text);
    EXPECT_EQ(w.text(), row.json);
    EXPECT_EQ(string_text_size(row.text), row.json.size());

    Reader r(row.json);
    std::string back;
    // finish must also succeed, so nothing may follow the string. ASSERT returns from the whole
    // test, so the remaining rows are skipped once one fails to read.
    ASSERT_TRUE(r.read_string(back) && r.finish()) << r.error().message;
    EXPECT_EQ(back, row.text);
    // nlohmann::json is a second, independent reader of the same JSON.
    EXPECT_EQ(nlohmann::json::parse(row.json).get<std::string>(), row.text);
  }
}

// When error is set it is the whole message, line and column included, and text is not checked.
struct DecodeRow {
  const char* name;
  std::string json;
  std::string text;   // expected when error is empty
  std::string error;
};

TEST(StringEscape, ReaderDecodesAndRefuses) {
  const DecodeRow rows[] = {
      {"escaped solidus", R"("a\/b")", "a/b", ""},
      {"lower-case hex", R"("\u00e9")", "\xc3\xa9", ""},
      {"upper-case hex", R"("\u00E9")", "\xc3\xa9", ""},
      {"three-byte escape", R"("\u20ac")", "\xe2\x82\xac", ""},
      {"surrogate pair", R"("\ud83c\udfa7")", "\xf0\x9f\x8e\xa7", ""},
      {"escaped NUL", R"("\u0000")", std::string(1, '\0'), ""},
      {"bytes that are not UTF-8", "\"\xff\xfe\"", "", "invalid unicode code point at line 1 column 2"},
      {"unknown escape", R"("\x")", "", "invalid escape at line 1 column 3"},
      {"bad hex digit", R"("\u12g4")", "", "invalid escape at line 1 column 6"},
      {"lone leading surrogate", R"("\ud83c")", "", "lone leading surrogate in hex escape at line 1 column 7"},
      {"leading surrogate then letter", R"("\ud83cx")", "", "lone leading surrogate in hex escape at line 1 column 7"},
      {"lone trailing surrogate", R"("\udfa7")", "", "lone trailing surrogate in hex escape at line 1 column 7"},
      {"raw control character", "\"a\tb\"", "",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"unterminated", R"("abc)", "", "EOF while parsing a string at line 1 column 4"},
  };
  for (const DecodeRow& row : rows) {
    SCOPED_TRACE(row.name);
    Reader r(row.json);
    std::string back;
    // Both the read and finish must succeed. A failure in either leaves its message in r.error().
    bool ok = r.read_string(back) && r.finish();
    if (row.error.empty()) {
      ASSERT_TRUE(ok) << r.error().message;
      EXPECT_EQ(back, row.text);
    } else {
      ASSERT_FALSE(ok);
      EXPECT_EQ(r.error().message, row.error);
    }
  }
}

}  // namespace
}  // namespace tavro::json
