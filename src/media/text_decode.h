// Text decoding for tag values: UTF-8 and UTF-16 with U+FFFD for anything
// malformed, ISO-8859-1, Unicode White_Space trimming and Unicode upper case.
//
// Pure functions, safe from any thread. Results are owned UTF-8 strings;
// inputs are only read during the call.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tavro::media {

bool is_valid_utf8(std::string_view text);

// Each maximal ill-formed subsequence becomes one U+FFFD.
std::string decode_utf8_lossy(std::span<const std::byte> bytes);

// Bytes taken in pairs (a last odd byte is dropped); unpaired surrogates
// become U+FFFD.
std::string decode_utf16_lossy(std::span<const std::byte> bytes, bool big_endian);

// Each byte is the code point of the same number.
std::string decode_latin1(std::span<const std::byte> bytes);

// Removes every Unicode White_Space character at both ends of valid UTF-8.
std::string_view trim_white_space(std::string_view text);

// Full Unicode upper-casing (one character may become several, as ß to SS).
std::string unicode_upper(std::string_view utf8);

// decode_utf8_lossy followed by trim_white_space.
std::string utf8_trimmed(std::span<const std::byte> bytes);

}  // namespace tavro::media
