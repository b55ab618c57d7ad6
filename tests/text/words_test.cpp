#include "text/words.h"

#include <gtest/gtest.h>

#include <string>

namespace tavro::text {
namespace {

// Trailing ASCII is trimmed from the back; anything else is walked from the
// front. Damaged text must trim the same either way.
TEST(Trim, BothEndsOverWhiteSpaceAndExtraCharacters) {
  struct Row {
    const char* name;
    std::string in;
    std::string also;
    std::string both, end;
  };
  const Row rows[] = {
      {"ascii blanks", "\t a b \n\r", "", "a b", "\t a b"},
      {"only blanks", " \t ", "", "", ""},
      {"empty", "", "", "", ""},
      {"extra characters", "-: Title -: ", "-:", "Title", "-: Title"},
      {"no-break space before blanks", "x\xC2\xA0  ", "", "x", "x"},
      {"ideographic space alone at the end", "x\xE3\x80\x80", "", "x", "x"},
      {"damaged tail is kept", "a\xE2\x82  ", "", "a\xE2\x82", "a\xE2\x82"},
      {"damaged head is kept", " \xFF" "a ", "", "\xFF" "a", " \xFF" "a"},
      {"accented last letter", "caf\xC3\xA9 ", "", "caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(trim(row.in, row.also), row.both);
    EXPECT_EQ(trim_end(row.in, row.also), row.end);
  }
}

}  // namespace
}  // namespace tavro::text
