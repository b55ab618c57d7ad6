/*
 * Checks the text helpers used by the readers: lossy UTF-8, UTF-16 and Latin-1 decoding into
 * UTF-8, trimming of Unicode white space, and full Unicode upper-casing. Each case compares exact
 * bytes, so the number of replacement characters is part of what is tested.
 */
#include "media/text_decode.h"

#include <gtest/gtest.h>

#include "fixtures/bytes.h"

namespace tavro::media {
namespace {

using fixtures::hex;

// The UTF-8 bytes of U+FFFD, which the decoders append once for each ill-formed part they find.
const std::string kFffd = "\xEF\xBF\xBD";

// A truncated prefix of a valid sequence counts as one part. Bytes that can never continue, as in
// the overlong, surrogate and above-range rows, each get their own replacement, as the per-row
// counts show.
TEST(TextDecode, Utf8ReplacesEachMaximalIllFormedPart) {
  struct Row {
    const char* name;
    fixtures::Bytes in;
    std::string out;
  } rows[] = {
      {"valid passes through", hex("41 C3 A9 E2 82 AC F0 9F 98 80"), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"lone continuation", hex("41 80 42"), "A" + kFffd + "B"},
      {"truncated three-byte sequence is one replacement", hex("E2 82 41"), kFffd + "A"},
      {"overlong two-byte", hex("C0 AF"), kFffd + kFffd},
      {"surrogate encoded", hex("ED A0 80"), kFffd + kFffd + kFffd},
      {"above U+10FFFF", hex("F4 90 80 80"), kFffd + kFffd + kFffd + kFffd},
      {"truncated at the end", hex("F0 9F 98"), kFffd},
      {"FF byte", hex("FF"), kFffd},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(decode_utf8_lossy(row.in), row.out);
  }
}

TEST(TextDecode, Utf16AndLatin1) {
  // With true the pairs are big-endian: a surrogate pair becomes one four-byte character, a lone
  // low surrogate one replacement, and the odd trailing byte is dropped. With false the pairs are
  // little-endian and a high surrogate at the end gives one replacement.
  EXPECT_EQ(decode_utf16_lossy(hex("00 41 D8 3D DE 00 DC 00 00 42 00"), true), "A\xF0\x9F\x98\x80" + kFffd + "B");
  EXPECT_EQ(decode_utf16_lossy(hex("41 00 3D D8"), false), "A" + kFffd);
  EXPECT_EQ(decode_latin1(hex("41 E9 FF")), "A\xC3\xA9\xC3\xBF");
}

TEST(TextDecode, TrimsUnicodeWhiteSpaceOnly) {
  struct Row {
    const char* name;
    std::string in, out;
  } rows[] = {
      {"ascii", " \t\n a b \r\x0B\x0C", "a b"},
      {"no-break and ideographic spaces", "\xC2\xA0\xE3\x80\x80x\xE2\x80\xAF\xC2\x85", "x"},
      {"line and paragraph separators", "\xE2\x80\xA8x\xE2\x80\xA9", "x"},
      {"zero width space is not white space", "\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},
      {"all white", " \xE2\x80\x83 ", ""},
      {"inner kept", "a \xE2\x80\x83 b", "a \xE2\x80\x83 b"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(trim_white_space(row.in), row.out);
  }
}

// Full mapping can lengthen the text, as in the second case, and maps the two marked letters to
// plain ASCII capitals; empty input stays empty.
TEST(TextDecode, UpperCaseIsFullUnicode) {
  EXPECT_EQ(unicode_upper("series part"), "SERIES PART");
  EXPECT_EQ(unicode_upper("stra\xC3\x9F" "e"), "STRASSE");
  EXPECT_EQ(unicode_upper("\xC5\xBF" "eries"), "SERIES");  // long s
  EXPECT_EQ(unicode_upper("\xC4\xB1"), "I");  // dotless i
  EXPECT_EQ(unicode_upper(""), "");
}

}  // namespace
}  // namespace tavro::media
