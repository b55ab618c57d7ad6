// Words and trimming over UTF-8 text, with Unicode White_Space as the blank.
//
// Pure functions, safe from any thread. Returned views point into the
// argument and live as long as the text it views.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavro::text {

// The pieces between runs of Unicode white space; never an empty piece.
std::vector<std::string_view> split_words(std::string_view s);

std::string join(const std::vector<std::string_view>& parts, std::string_view sep);

// Trims Unicode white space and, when given, the ASCII characters of
// `also` from both ends.
std::string_view trim(std::string_view s, std::string_view also = {});
std::string_view trim_end(std::string_view s, std::string_view also = {});

// Removes every trailing ASCII character of `chars` (white space stays).
std::string_view drop_trailing(std::string_view s, std::string_view chars);

// True when some character of s is an ASCII letter or Alphabetic.
bool has_letter(std::string_view s);

}  // namespace tavro::text
