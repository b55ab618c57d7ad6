// The Unicode layer under the name rules: UTF-8 decoding and validity, full
// lower- and upper-casing (context rules such as the final sigma included),
// and the character properties the rules test (White_Space, Alphabetic,
// Uppercase, numeric categories). Backed by ICU with the root locale, so the
// results never depend on the user's language settings.
//
// Pure functions, safe from any thread. Functions that take text expect
// valid UTF-8 unless they say otherwise; to_valid_utf8 makes any bytes so.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::text {

// One decoded character. An ill-formed sequence decodes as U+FFFD with
// `valid` false and `len` covering its maximal ill-formed part (at least 1).
struct Utf8Char {
  char32_t cp = 0;
  std::size_t len = 0;
  bool valid = false;
};

// REQUIRES: pos < s.size(). A character that starts with a byte of 0x80 or
// more; decode_utf8 calls it after its inline test for ASCII.
Utf8Char decode_utf8_multibyte(std::string_view s, std::size_t pos);

// REQUIRES: pos < s.size().
inline Utf8Char decode_utf8(std::string_view s, std::size_t pos) {
  const auto byte = static_cast<unsigned char>(s[pos]);
  if (byte < 0x80) return Utf8Char{byte, 1, true};
  return decode_utf8_multibyte(s, pos);
}
bool is_valid_utf8(std::string_view s);
// No byte of 0x80 or above.
bool is_ascii(std::string_view s);
// Every ill-formed sequence becomes U+FFFD; valid text comes back unchanged.
std::string to_valid_utf8(std::string_view s);
// True at 0, at s.size() and before every byte that starts a character.
bool is_char_boundary(std::string_view s, std::size_t pos);

bool is_white_space(char32_t cp);
bool is_alphabetic(char32_t cp);
bool is_uppercase(char32_t cp);
// General categories Nd, Nl and No.
bool is_numeric(char32_t cp);
bool is_ascii_digit(char32_t cp);
bool is_ascii_letter(char32_t cp);

std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);

// A case-mapped copy that remembers where each of its bytes came from.
// Case mapping changes byte lengths (U+0130 grows, U+212A shrinks), so a
// position found in the copy must never be used on the source directly;
// source_pos maps it back to a character boundary of the source.
class CaseMapped {
 public:
  static CaseMapped lower(std::string_view source);
  static CaseMapped upper(std::string_view source);

  const std::string& text() const { return text_; }
  // The source offset of the character whose mapping produced byte `pos`
  // of text(); text().size() maps to the source's size. Always a character
  // boundary of the source.
  std::size_t source_pos(std::size_t pos) const;

 private:
  std::string text_;
  std::vector<std::size_t> source_of_;  // one entry per byte of text_, plus the end
};

}  // namespace tavro::text
