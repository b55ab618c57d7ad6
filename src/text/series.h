// A series name and a place in it, read out of text such as
// "The Ember Road, Book 3", "Tallow Night (The Quillfen Saga #2)" or
// "Ashen Tide [Marrowdeep Series, Vol. 4]".
//
// Pure functions, safe from any thread. Input that is not valid UTF-8 is
// read as if each ill-formed sequence were U+FFFD; every text returned is
// valid UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::text {

struct SeriesReading {
  std::string series;  // may be empty in rare cases ("Abc: - Book 1")
  std::string place;   // ASCII digits and '.', at least one digit, no trailing '.'
};

// Candidates are the innermost closed (…) and […] groups, and with
// `tag_text` also the whole text, tried from the last to the first.
std::optional<SeriesReading> parse_series(std::string_view text, bool tag_text);

// The part after the last ':', without a trailing " series" or " saga"
// (any letter case) and trailing ',' and '-'.
std::string clean_series_name(std::string_view text);

// The run of digits and '.' at byte `pos` after white space, without its
// trailing '.'; nullopt when it holds no digit or `pos` is past the end or
// inside a character.
std::optional<std::string> number_run_after(std::string_view text, std::size_t pos);

}  // namespace tavro::text
