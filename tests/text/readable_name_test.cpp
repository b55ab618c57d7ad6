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

}  // namespace
}  // namespace tavro::text
