/*
 * Reads and writes UTF-8 by hand. utf8_char_length checks a lead byte, narrows the allowed range
 * of the second byte, and checks each later byte as a continuation byte. utf8_code_point then
 * joins the bits of a character that has already been measured, so callers measure first.
 * append_utf8 goes the other way, after it replaces anything that is not a character.
 */
#include "base/utf8.h"

namespace tavro {

std::size_t utf8_char_length(std::string_view s, std::size_t pos) {
  // Bytes are read as unsigned values so that comparisons with 0x80 and above hold for bytes with
  // the high bit set.
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t len = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    if (lead == 0xE0) low = 0xA0;   // shorter forms of these are overlong
    if (lead == 0xED) high = 0x9F;  // beyond are the surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    if (lead == 0xF0) low = 0x90;   // overlong below
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF beyond
  } else {
    return 0;
  }
  // The length check comes before at(1) is read, so a character cut off at the end of s gives 0
  // and no byte past the end is read.
  if (s.size() - pos < len || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < len; ++i) {
    if ((at(i) & 0xC0) != 0x80) return 0;
  }
  return len;
}

char32_t utf8_code_point(std::string_view s, std::size_t pos, std::size_t length) {
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  // The table is indexed by length and keeps the lead's payload bits; for E2 82 AC, 2 becomes 0x82
  // and then 0x20AC.
  char32_t cp = static_cast<unsigned char>(s[pos]) & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace tavro
