// Text decoding for tag values: UTF-8 and UTF-16 with U+FFFD for anything
// malformed, ISO-8859-1, and the White_Space trimming and upper-casing that
// tag keys need (both from the shared Unicode layer in text/).
//
// Pure functions, safe from any thread. Results are owned UTF-8 strings,
// except trim_white_space, whose view points into its argument.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tavro::media {

// Each maximal ill-formed subsequence becomes one U+FFFD.
std::string decode_utf8_lossy(std::span<const std::byte> bytes);

// Bytes taken in pairs (a last odd byte is dropped); unpaired surrogates
// become U+FFFD.
std::string decode_utf16_lossy(std::span<const std::byte> bytes, bool big_endian);

// Each byte is the code point of the same number.
std::string decode_latin1(std::span<const std::byte> bytes);

// Removes every Unicode White_Space character at both ends.
std::string_view trim_white_space(std::string_view text);

// Full Unicode upper-casing (one character may become several, as ß to SS).
std::string unicode_upper(std::string_view utf8);

// decode_utf8_lossy followed by trim_white_space.
std::string utf8_trimmed(std::span<const std::byte> bytes);

}  // namespace tavro::media
