/*
 * Tests the byte cursor: big-endian reads that advance, offset peeks that return zero rather than
 * read past the end, and child cursors held to a declared size.
 */
#include "base/byte_cursor.h"

#include <gtest/gtest.h>

#include "fixtures/bytes.h"

namespace tavro {
namespace {

using fixtures::hex;

TEST(ByteCursor, ReadsBigEndianAndRefusesShortReadsWithoutMoving) {
  const auto bytes = hex("01 02 03 04 05 06 07 08 09");
  ByteCursor c(bytes);
  std::uint16_t a = 0;
  std::uint32_t b = 0;
  std::uint64_t big = 0;
  ASSERT_TRUE(c.read_u16(a));
  EXPECT_EQ(a, 0x0102);
  ASSERT_TRUE(c.read_u24(b));
  EXPECT_EQ(b, 0x030405u);
  // Eight bytes are needed and only 4 are left; the failed read must not move the cursor, so 4
  // remain and the next u32 still reads 06 07 08 09.
  EXPECT_FALSE(c.read_u64(big));  // 4 bytes left
  EXPECT_EQ(c.remaining(), 4u);
  ASSERT_TRUE(c.read_u32(b));
  EXPECT_EQ(b, 0x06070809u);
  EXPECT_TRUE(c.empty());
  EXPECT_FALSE(c.skip(1));
}

TEST(ByteCursor, PeeksReadZeroForFieldsThatDoNotFitWhole) {
  const auto bytes = hex("AA BB CC DD EE");
  const ByteCursor c(bytes);
  struct Row {
    const char* name;
    std::uint64_t offset;
    std::uint64_t want32;
  } rows[] = {
      {"inside", 0, 0xAABBCCDD},
      {"last whole", 1, 0xBBCCDDEE},
      {"one byte short", 2, 0},
      {"far beyond", 1ull << 62, 0},
      {"wrapping offset", ~0ull - 1, 0},
  };
  // With 5 bytes a 4-byte field fits only at offsets 0 and 1. Offset 2 would need a sixth byte,
  // and ~0 - 1 plus 4 wraps past zero, so both must give 0 instead of a wrapped read.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(c.u32_at(row.offset), row.want32);
  }
  EXPECT_EQ(c.u8_at(4), 0xEE);
  EXPECT_EQ(c.u8_at(5), 0);
  EXPECT_TRUE(c.at(6).empty());
  EXPECT_EQ(c.at(5).remaining(), 0u);
}

TEST(ByteCursor, ChildCursorCannotReachIntoTheNextSibling) {
  const auto bytes = hex("00 00 00 02 11 22 33 44");
  ByteCursor c(bytes);
  std::uint32_t size = 0;
  ASSERT_TRUE(c.read_u32(size));
  ByteCursor child;
  // The child sees only 11 22: a u32 inside it fails even though the parent still had 4 bytes, and
  // the parent moves past just those 2.
  ASSERT_TRUE(c.sub(size, child));
  std::uint32_t too_far = 0;
  EXPECT_FALSE(child.read_u32(too_far));
  EXPECT_EQ(child.u16_at(0), 0x1122);
  EXPECT_EQ(c.remaining(), 2u);
  ByteCursor lying;
  EXPECT_FALSE(c.sub(3, lying));
  EXPECT_EQ(c.remaining(), 2u);
}

}  // namespace
}  // namespace tavro
