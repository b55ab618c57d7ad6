#include "text/readable_name.h"

#include "base/utf8.h"
#include "text/blank_controls.h"
#include "text/unicode.h"

namespace tavro::text {
namespace {

// Windows-1252 from 0x80 to 0x9F; 0 where it defines no character. From 0xA0
// on it is Latin-1, whose code points equal the bytes.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

char32_t windows_1252(unsigned char b) {
  if (b < 0x80 || b >= 0xA0) return b;
  const char16_t cp = kWindows1252High[b - 0x80];
  return cp == 0 ? kReplacementChar : cp;
}

}  // namespace

std::string readable_name(std::string_view bytes) {
  if (is_valid_utf8(bytes)) {
    std::string out(bytes);
    blank_controls(out);
    return out;
  }
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Char c = decode_utf8(bytes, i);
    if (c.valid) {
      out.append(bytes.substr(i, c.len));
      i += c.len;
    } else {
      // One byte at a time: the maximal ill-formed part may hold several
      // Latin-1 letters ("\xE9\xE8" is two).
      append_utf8(out, windows_1252(static_cast<unsigned char>(bytes[i])));
      ++i;
    }
  }
  blank_controls(out);
  return out;
}

}  // namespace tavro::text
