#include "text/words.h"

#include "text/unicode.h"

namespace tavro::text {

namespace {

bool trims(const Utf8Char& c, std::string_view also) {
  if (is_white_space(c.cp)) return true;
  return c.cp < 0x80 && also.find(static_cast<char>(c.cp)) != std::string_view::npos;
}

}  // namespace

std::vector<std::string_view> split_words(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = decode_utf8(s, i);
    if (is_white_space(c.cp)) {
      if (start != std::string_view::npos) words.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += c.len;
  }
  if (start != std::string_view::npos) words.push_back(s.substr(start));
  return words;
}

std::string join(const std::vector<std::string_view>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.append(sep);
    out.append(parts[i]);
  }
  return out;
}

std::string_view trim_end(std::string_view s, std::string_view also) {
  // Trailing ASCII needs no guessing: a byte below 0x80 is always a whole
  // character, even right after a damaged sequence. So those are stepped
  // over backwards, and only a non-ASCII byte sends the rest to the walk
  // below.
  std::size_t last = s.size();
  while (last > 0) {
    const auto byte = static_cast<unsigned char>(s[last - 1]);
    if (byte >= 0x80) break;
    if (!trims(Utf8Char{byte, 1, true}, also)) return s.substr(0, last);
    --last;
  }
  s = s.substr(0, last);
  // Forward walk: the end after the last kept character. Walking backwards
  // would have to guess character starts in damaged text.
  std::size_t end = 0;
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = decode_utf8(s, i);
    i += c.len;
    if (!trims(c, also)) end = i;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s, std::string_view also) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const Utf8Char c = decode_utf8(s, begin);
    if (!trims(c, also)) break;
    begin += c.len;
  }
  return trim_end(s.substr(begin), also);
}

std::string_view drop_trailing(std::string_view s, std::string_view chars) {
  while (!s.empty() && chars.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
  return s;
}

bool has_letter(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = decode_utf8(s, i);
    if (is_ascii_letter(c.cp) || is_alphabetic(c.cp)) return true;
    i += c.len;
  }
  return false;
}

}  // namespace tavro::text
