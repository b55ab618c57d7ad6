#include "shell/ascii_json.h"

#include "base/utf8.h"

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
  const std::size_t length = utf8_char_length(s, pos);
  if (length == 0) return {kReplacement, 1};
  return {utf8_code_point(s, pos, length), length};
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
