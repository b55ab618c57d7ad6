// The names a person reads: UTF-8 as it is, other bytes as Windows-1252.

#include "text/readable_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavro::text {
namespace {

TEST(ReadableName, NamesAsAPersonReadsThem) {
  struct Row {
    const char* name;
    std::string bytes, read;
  };
  const std::vector<Row> rows = {
      {"UTF-8 unchanged", "Café Crème", "Café Crème"},
      {"UTF-8 with U+FFFD unchanged", "a\xEF\xBF\xBD" "E9", "a\xEF\xBF\xBD" "E9"},
      {"Latin-1", "Caf\xE9 Cr\xE8me", "Café Crème"},
      {"Latin-1 run of letters", "\xC9t\xE9\xE9", "Étéé"},
      {"Windows-1252 punctuation", "\x93" "Ten\x94 \x85 \x80" "5", "\u201CTen\u201D \u2026 \u20AC" "5"},
      {"Windows-1252 letters", "\x8A\x9A\x8E\x9E\x9F", "ŠšŽžŸ"},
      {"undefined in Windows-1252", "a\x81" "b", "a\uFFFD" "b"},
      {"lone continuation byte", "a\xA9", "a©"},
      {"overlong form", "a\xC0\xAF", "aÀ¯"},
      {"valid part kept beside a bad byte", "Caf\xC3\xA9 \xE9", "Café é"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(readable_name(row.bytes), row.read);
    EXPECT_EQ(readable_name(std::filesystem::path(row.bytes)), row.read);
  }
}

// A control character shows as an empty box, or as nothing the person can
// tell apart: each one reads as a blank, in UTF-8 names and in the others.
TEST(ReadableName, ControlCharactersReadAsBlanks) {
  struct Row {
    const char* name;
    std::string bytes, read;
  };
  const std::vector<Row> rows = {
      {"escape sequence and tab", "Ctl\x01\x1b[31mRed\tTab", "Ctl  [31mRed Tab"},
      {"every C0 control", std::string("a\x00\x02\x08\x0a\x0d\x1f" "b", 8), "a      b"},
      {"DEL", "a\x7f" "b", "a b"},
      {"C1 controls in UTF-8", "a\xC2\x80\xC2\x85\xC2\x9F" "b", "a   b"},
      {"beside a Latin-1 byte", "Caf\xE9\x1b" "1", "Café 1"},
      {"C1 bytes as Windows-1252 are letters", "\x8A\x07", "Š "},
      {"the letters after C1 stay", "\xC2\xA0\xC2\xBF\xC3\x80", "\xC2\xA0\xC2\xBF\xC3\x80"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(readable_name(row.bytes), row.read);
    EXPECT_EQ(readable_name(std::filesystem::path(row.bytes)), row.read);
  }
}

}  // namespace
}  // namespace tavro::text
