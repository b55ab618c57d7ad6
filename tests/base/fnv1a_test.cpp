// FNV-1a 64 against reference values, and its 16-digit text.

#include <gtest/gtest.h>

#include "base/fnv1a.h"

namespace tavro {
namespace {

static_assert(fnv1a_64("abc") == 0xe71fa2190541574bULL, "usable at compile time");

TEST(Fnv1a, ReferenceValuesAndText) {
  struct Row {
    const char* bytes;
    std::uint64_t hash;
    const char* hex;
  };
  const Row rows[] = {
      {"", 0xcbf29ce484222325ULL, "cbf29ce484222325"},  // the offset basis itself
      {"a", 0xaf63dc4c8601ec8cULL, "af63dc4c8601ec8c"},
      {"abc", 0xe71fa2190541574bULL, "e71fa2190541574b"},
      {"foobar", 0x85944171f73967e8ULL, "85944171f73967e8"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    EXPECT_EQ(fnv1a_64(row.bytes), row.hash);
    EXPECT_EQ(fnv1a_64_hex(row.bytes), row.hex);
  }
  // Bytes above 0x7f count as unsigned: a signed char would change the hash.
  EXPECT_EQ(fnv1a_64("\xff"), (0xcbf29ce484222325ULL ^ 0xffULL) * 0x100000001b3ULL);
}

TEST(Fnv1a, TextKeepsLeadingZeros) {
  for (int i = 0;; ++i) {
    std::string text = "x" + std::to_string(i);
    if (fnv1a_64(text) >> 60 != 0) continue;
    std::string hex = fnv1a_64_hex(text);
    EXPECT_EQ(hex.size(), 16u);
    EXPECT_EQ(hex[0], '0');
    EXPECT_EQ(std::stoull(hex, nullptr, 16), fnv1a_64(text));
    break;
  }
}

}  // namespace
}  // namespace tavro
