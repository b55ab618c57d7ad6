#include "shell/ascii_json.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace tavro::shell {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at `pos` and its length in bytes; a byte that does not
// begin a valid sequence (overlong, surrogate, beyond U+10FFFF, cut short)
// is one U+FFFD.
std::pair<char32_t, std::size_t> decode_at(std::string_view s, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  char32_t cp = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07, least = 0x10000;
  } else {
    return {kReplacement, 1};
  }
  if (s.size() - pos < length) return {kReplacement, 1};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {kReplacement, 1};
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kReplacement, 1};
  return {cp, length};
}

void append_escape(std::string& out, char32_t unit) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char escape[] = {'\\', 'u', kHex[(unit >> 12) & 15], kHex[(unit >> 8) & 15], kHex[(unit >> 4) & 15],
                         kHex[unit & 15]};
  out.append(escape, sizeof escape);
}

}  // namespace

std::string ascii_json(std::string json) {
  const auto beyond_ascii = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
  auto first = std::find_if(json.begin(), json.end(), beyond_ascii);
  if (first == json.end()) return json;
  const std::string_view in = json;
  std::string out;
  out.reserve(in.size() + in.size() / 8);
  std::size_t pos = static_cast<std::size_t>(first - json.begin());
  out.append(in.substr(0, pos));
  while (pos < in.size()) {
    // Runs of ASCII are copied whole.
    std::size_t plain = pos;
    while (plain < in.size() && static_cast<unsigned char>(in[plain]) < 0x80) ++plain;
    out.append(in.substr(pos, plain - pos));
    pos = plain;
    if (pos == in.size()) break;
    auto [cp, length] = decode_at(in, pos);
    pos += length;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      append_escape(out, 0xD800 + (cp >> 10));
      append_escape(out, 0xDC00 + (cp & 0x3FF));
    } else {
      append_escape(out, cp);
    }
  }
  return out;
}

}  // namespace tavro::shell
