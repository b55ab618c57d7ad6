#include "text/unicode.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/edits.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "base/utf8.h"

namespace tavro::text {

namespace {

// The root locale: no language-specific rules (no Turkish dotless i).
constexpr const char* kRootLocale = "";

using MapFn = void (*)(const char*, uint32_t, icu::StringPiece, icu::ByteSink&,
                       icu::Edits*, UErrorCode&);

void map_case(MapFn fn, std::string_view s, std::string& out, icu::Edits* edits) {
  out.clear();
  if (s.empty()) return;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(s.size()));
  UErrorCode status = U_ZERO_ERROR;
  fn(kRootLocale, 0, icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), sink,
     edits, status);
  if (U_FAILURE(status)) {
    // Only an allocation failure gets here; keeping the text unmapped is
    // safer than a half-mapped one.
    out.assign(s);
    if (edits != nullptr) {
      edits->reset();
      edits->addUnchanged(static_cast<int32_t>(s.size()));
    }
  }
}

void build(MapFn fn, std::string_view source, std::string& text,
                 std::vector<std::size_t>& source_of) {
  icu::Edits edits;
  map_case(fn, source, text, &edits);
  source_of.assign(text.size() + 1, source.size());
  UErrorCode status = U_ZERO_ERROR;
  icu::Edits::Iterator it = edits.getFineIterator();
  while (it.next(status)) {
    const auto src = static_cast<std::size_t>(it.sourceIndex());
    const auto dst = static_cast<std::size_t>(it.destinationIndex());
    const auto new_len = static_cast<std::size_t>(it.newLength());
    for (std::size_t i = 0; i < new_len && dst + i < text.size(); ++i) {
      // Unchanged runs map byte for byte; a changed character maps every
      // byte of its replacement to its own start.
      source_of[dst + i] = it.hasChange() ? src : src + i;
    }
  }
  // A position inside an unchanged multi-byte character floors to its start,
  // so that every position maps to a boundary, not only boundaries.
  for (std::size_t& pos : source_of) {
    while (!is_char_boundary(source, pos)) --pos;
  }
}

// Most names and tags are plain ASCII; for those the Unicode rules give
// exactly the ASCII answers, without a call into ICU.

// The first byte at or after `i` that is 0x80 or above, or s.size(): eight
// bytes at a time while they are all ASCII.
std::size_t skip_ascii(std::string_view s, std::size_t i) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  for (std::uint64_t word = 0; i + sizeof word <= s.size(); i += sizeof word) {
    std::memcpy(&word, s.data() + i, sizeof word);
    if (const std::uint64_t high = word & kHighBits) {
      if constexpr (std::endian::native == std::endian::little) {
        return i + static_cast<std::size_t>(std::countr_zero(high)) / 8;
      }
      break;
    }
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

void ascii_map(std::string_view s, std::string& out, bool lower) {
  out.assign(s);
  const char from = lower ? 'A' : 'a';
  for (char& c : out) {
    if (static_cast<unsigned char>(c - from) < 26) c = static_cast<char>(c ^ 0x20);
  }
}

}  // namespace

Utf8Char decode_utf8_multibyte(std::string_view s, std::size_t pos) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const auto length = static_cast<int32_t>(s.size());
  auto i = static_cast<int32_t>(pos);
  UChar32 c = 0;
  U8_NEXT(bytes, i, length, c);
  Utf8Char out;
  out.len = static_cast<std::size_t>(i) - pos;
  out.valid = c >= 0;
  out.cp = c >= 0 ? static_cast<char32_t>(c) : kReplacementChar;
  return out;
}

bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = skip_ascii(s, 0); i < s.size(); i = skip_ascii(s, i)) {
    const Utf8Char c = decode_utf8_multibyte(s, i);
    if (!c.valid) return false;
    i += c.len;
  }
  return true;
}

std::string to_valid_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = decode_utf8(s, i);
    if (c.valid) {
      out.append(s.substr(i, c.len));
    } else {
      append_utf8(out, kReplacementChar);
    }
    i += c.len;
  }
  return out;
}

bool is_ascii(std::string_view s) { return skip_ascii(s, 0) == s.size(); }

bool is_char_boundary(std::string_view s, std::size_t pos) {
  if (pos == 0 || pos == s.size()) return true;
  if (pos > s.size()) return false;
  return (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80;
}

bool is_white_space(char32_t cp) {
  // In ASCII, White_Space is tab to carriage return and the space.
  if (cp < 0x80) return cp == ' ' || (cp >= '\t' && cp <= '\r');
  return u_isUWhiteSpace(static_cast<UChar32>(cp));
}
bool is_alphabetic(char32_t cp) { return u_isUAlphabetic(static_cast<UChar32>(cp)); }
bool is_uppercase(char32_t cp) { return u_isUUppercase(static_cast<UChar32>(cp)); }

bool is_numeric(char32_t cp) {
  const int8_t type = u_charType(static_cast<UChar32>(cp));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER ||
         type == U_OTHER_NUMBER;
}

bool is_ascii_digit(char32_t cp) { return cp >= '0' && cp <= '9'; }
bool is_ascii_letter(char32_t cp) {
  return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
}

namespace {

// True when lower-casing changes nothing but ASCII letters: every other
// character is valid and its simple lower case is itself. Such a character
// has no full lower-case mapping of its own either (the one unconditional
// special case, U+0130, changes under both), and the final-sigma rule only
// rewrites the capital sigma, which changes anyway.
bool lowers_like_ascii(std::string_view s) {
  for (std::size_t i = skip_ascii(s, 0); i < s.size(); i = skip_ascii(s, i)) {
    const Utf8Char c = decode_utf8_multibyte(s, i);
    if (!c.valid || u_tolower(static_cast<UChar32>(c.cp)) != static_cast<UChar32>(c.cp)) return false;
    i += c.len;
  }
  return true;
}

}  // namespace

std::string to_lower(std::string_view s) {
  std::string out;
  if (lowers_like_ascii(s)) {
    ascii_map(s, out, true);
  } else {
    map_case(&icu::CaseMap::utf8ToLower, s, out, nullptr);
  }
  return out;
}

std::string to_upper(std::string_view s) {
  std::string out;
  if (is_ascii(s)) {
    ascii_map(s, out, false);
  } else {
    map_case(&icu::CaseMap::utf8ToUpper, s, out, nullptr);
  }
  return out;
}

CaseMapped CaseMapped::lower(std::string_view source) {
  CaseMapped m;
  if (lowers_like_ascii(source)) {
    // Every byte stays where it was; a position inside a character floors
    // to its start, as below.
    ascii_map(source, m.text_, true);
    m.source_of_.resize(source.size() + 1);
    for (std::size_t i = 0; i <= source.size(); ++i) {
      std::size_t pos = i;
      while (!is_char_boundary(source, pos)) --pos;
      m.source_of_[i] = pos;
    }
  } else {
    build(&icu::CaseMap::utf8ToLower, source, m.text_, m.source_of_);
  }
  return m;
}

CaseMapped CaseMapped::upper(std::string_view source) {
  CaseMapped m;
  if (is_ascii(source)) {
    ascii_map(source, m.text_, false);
    m.source_of_.resize(source.size() + 1);
    for (std::size_t i = 0; i <= source.size(); ++i) m.source_of_[i] = i;
  } else {
    build(&icu::CaseMap::utf8ToUpper, source, m.text_, m.source_of_);
  }
  return m;
}

std::size_t CaseMapped::source_pos(std::size_t pos) const {
  if (pos >= source_of_.size()) return source_of_.back();
  return source_of_[pos];
}

}  // namespace tavro::text
