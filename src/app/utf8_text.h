#pragma once
// Cutting UTF-8 text by character count (the crash log's limits).
// Pure function; safe from any thread. The returned view points into the input.

#include <cstddef>
#include <string_view>

namespace tavro::app {

// The first `count` characters of `text`. A broken sequence counts as one
// character, so a cut never splits a well-formed one.
std::string_view utf8_prefix(std::string_view text, std::size_t count);

}  // namespace tavro::app
