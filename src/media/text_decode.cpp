/*
 * Turns tag bytes into UTF-8 strings: UTF-8 through the shared repair routine, UTF-16 and Latin-1
 * by encoding each decoded code point, with trimming and upper-casing passed on to the text layer.
 */
#include "media/text_decode.h"

#include "base/utf8.h"
#include "text/unicode.h"
#include "text/words.h"

namespace tavro::media {

std::string decode_utf8_lossy(std::span<const std::byte> bytes) {
  return text::to_valid_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string decode_utf16_lossy(std::span<const std::byte> bytes, bool big_endian) {
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t k) -> char16_t {
    const auto a = std::to_integer<unsigned>(bytes[2 * k]);
    const auto b = std::to_integer<unsigned>(bytes[2 * k + 1]);
    return static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
  };
  std::string out;
  out.reserve(units * 2);
  for (std::size_t k = 0; k < units; ++k) {
    const char16_t u = unit(k);
    // A high surrogate pairs only with a directly following low one; example: D83D DE00 gives
    // U+1F600.
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      const char16_t next = unit(k + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(next) - 0xDC00));
        ++k;
        continue;
      }
    }
    // A lone surrogate, including a high one in the last unit, becomes U+FFFD, and the next unit
    // is read afresh.
    append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacementChar : char32_t(u));
  }
  return out;
}

std::string decode_latin1(std::span<const std::byte> bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::byte b : bytes) append_utf8(out, std::to_integer<char32_t>(b));
  return out;
}

std::string_view trim_white_space(std::string_view text) { return text::trim(text); }

std::string unicode_upper(std::string_view utf8) { return text::to_upper(utf8); }

std::string utf8_trimmed(std::span<const std::byte> bytes) {
  // The copy is taken before the decoded temporary, which the view points into, is destroyed at
  // the end of the statement.
  return std::string(trim_white_space(decode_utf8_lossy(bytes)));
}

}  // namespace tavro::media
