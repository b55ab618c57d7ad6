// One reading of UTF-8 for the whole program: the strict JSON reader, the
// record form of file names and the bridge's ASCII escaping all decide by it
// what a well-formed character is (Unicode's Table 3-7: no overlong forms, no
// surrogates, nothing above U+10FFFF), so they can never disagree on a text.
// And its one writing: every code point the program turns into UTF-8 goes
// through append_utf8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavro {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// The length in bytes of the well-formed character that starts at `pos`
// (1 for ASCII), or 0 when the bytes there begin none.
std::size_t utf8_char_length(std::string_view s, std::size_t pos);

// The code point of the well-formed character of `length` bytes at `pos`, as
// `utf8_char_length` measured it.
char32_t utf8_code_point(std::string_view s, std::size_t pos, std::size_t length);

// Appends `cp` as UTF-8. A surrogate or a value above U+10FFFF is no
// character and is written as U+FFFD, so the bytes are always well-formed.
void append_utf8(std::string& out, char32_t cp);

}  // namespace tavro
