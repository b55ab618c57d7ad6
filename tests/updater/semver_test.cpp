// Semantic versions: which texts are versions, and precedence between them.

#include <gtest/gtest.h>

#include "updater/semver.h"

namespace tavro::updater {
namespace {

// Every refusal must quote the text in its message; the rows refuse leading zeros in number parts
// and in numeric pre-release identifiers, empty identifiers, a "v" prefix, spaces and underscores,
// and accept 18446744073709551615 while refusing one more.
TEST(Semver, AcceptedAndRefused) {
  struct Row {
    const char* text;
    bool ok;
  };
  const Row rows[] = {
      {"0.1.36", true},
      {"10.20.30", true},
      {"1.0.0-alpha", true},
      {"1.0.0-alpha.1", true},
      {"1.0.0-0.3.7", true},
      {"1.0.0-x-y-z.--", true},
      {"1.0.0+20130313144700", true},
      {"1.0.0-beta+exp.sha.5114f85", true},
      {"18446744073709551615.0.0", true},
      {"", false},
      {"1", false},
      {"1.2", false},
      {"1.2.3.4", false},
      {"01.2.3", false},
      {"1.02.3", false},
      {"1.2.03", false},
      {"v1.2.3", false},
      {" 1.2.3", false},
      {"1.2.3 ", false},
      {"1.2.3-", false},
      {"1.2.3-01", false},
      {"1.2.3-a..b", false},
      {"1.2.3-a_b", false},
      {"1.2.3+", false},
      {"1.2.3+a..b", false},
      {"-1.2.3", false},
      {"1.-2.3", false},
      {"18446744073709551616.0.0", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    auto parsed = parse_semver(row.text);
    EXPECT_EQ(parsed.ok(), row.ok);
    if (!parsed.ok()) {
      EXPECT_EQ(parsed.error().message, "\"" + std::string(row.text) + "\" is not a semantic version");
    }
  }
}

// Reduces compare_precedence to -1, 0 or 1; a text that fails to parse gives 99, which matches no
// expected value, so that row fails as well as the parse expectation.
int order(const char* a, const char* b) {
  auto pa = parse_semver(a);
  auto pb = parse_semver(b);
  EXPECT_TRUE(pa.ok() && pb.ok()) << a << " " << b;
  if (!pa.ok() || !pb.ok()) return 99;
  int c = compare_precedence(*pa, *pb);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Rows set pre-release precedence: numeric identifiers compare as numbers, also beyond 64 bits,
// numeric before alphanumeric, text in ASCII order so "B" precedes "a", more identifiers later,
// and build metadata ignored.
TEST(Semver, Precedence) {
  struct Row {
    const char* a;
    const char* b;
    // 1 means a comes after b, and 0 means equal precedence.
    int expected;  // -1: a comes first
  };
  const Row rows[] = {
      {"0.1.36", "0.1.100", -1},  // numbers, not text
      {"0.2.0", "0.1.99", 1},
      {"0.1.36-beta", "0.1.36", -1},
      {"0.1.36", "0.1.36", 0},
      {"1.0.0", "2.0.0", -1},
      {"2.0.0", "2.1.0", -1},
      {"2.1.0", "2.1.1", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-alpha.beta", "1.0.0-beta", -1},
      {"1.0.0-beta", "1.0.0-beta.2", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-beta.11", "1.0.0-rc.1", -1},
      {"1.0.0-rc.1", "1.0.0", -1},
      {"1.0.0-2", "1.0.0-10", -1},
      {"1.0.0-999999999999999999999", "1.0.0-1000000000000000000000", -1},
      {"1.0.0-9", "1.0.0-a", -1},
      {"1.0.0-B", "1.0.0-a", -1},
      {"1.0.0+build.1", "1.0.0+build.2", 0},
      {"1.0.0-rc.1+x", "1.0.0-rc.1", 0},
      {"18446744073709551615.0.0", "18446744073709551614.9.9", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
    EXPECT_EQ(order(row.a, row.b), row.expected);
    // Each pair is checked both ways, so the result must flip its sign when the arguments swap.
    EXPECT_EQ(order(row.b, row.a), -row.expected);
  }
}

}  // namespace
}  // namespace tavro::updater
