#pragma once
// Small UTF-8 helpers for texts cut by character count (the crash log).
// Pure functions; safe from any thread. Returned views point into the input.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavro::app {

bool is_valid_utf8(std::string_view text);

// The first `count` code points of `text`. Each byte of a broken sequence
// counts as one character, so a cut never splits a well-formed one.
std::string_view utf8_prefix(std::string_view text, std::size_t count);

// `text` with every broken sequence replaced by U+FFFD.
std::string utf8_replace_invalid(std::string_view text);

}  // namespace tavro::app
