#include "base/path_form.h"

#include <cstddef>

namespace tavro {
namespace {

// The three bytes of U+FFFD, which marks an escaped byte.
constexpr std::string_view kMark = "\xEF\xBF\xBD";
constexpr char kHexDigits[] = "0123456789ABCDEF";

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 character at `pos`, or 0 when the byte
// there does not begin one (the rules of Unicode's Table 3-7: no overlong
// forms, no surrogates, nothing above U+10FFFF).
std::size_t char_length(std::string_view s, std::size_t pos) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  std::size_t len = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (pos + len > s.size() || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < len; ++i) {
    if (!is_continuation(at(i))) return 0;
  }
  return len;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower case is never written, so never read
}

void append_escaped(std::string& out, unsigned char b) {
  out += kMark;
  out += kHexDigits[b >> 4];
  out += kHexDigits[b & 0x0F];
}

}  // namespace

std::string path_form(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = char_length(bytes, i);
    if (len == 0) {
      append_escaped(out, static_cast<unsigned char>(bytes[i]));
      ++i;
    } else if (bytes.substr(i, len) == kMark) {
      for (const char c : kMark) append_escaped(out, static_cast<unsigned char>(c));
      i += len;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string path_bytes(std::string_view form) {
  if (form.find(kMark) == std::string_view::npos) return std::string(form);
  std::string out;
  out.reserve(form.size());
  for (std::size_t i = 0; i < form.size();) {
    if (form.substr(i, kMark.size()) == kMark && i + kMark.size() + 2 <= form.size()) {
      const int high = hex_value(form[i + kMark.size()]);
      const int low = hex_value(form[i + kMark.size() + 1]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += kMark.size() + 2;
        continue;
      }
    }
    out += form[i];
    ++i;
  }
  return out;
}

std::filesystem::path native_path(std::string_view form) { return std::filesystem::path(path_bytes(form)); }

}  // namespace tavro
