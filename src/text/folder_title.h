// Titles and authors read from loosely written folder and file names:
// "Author - Title", "Title - Author", "Title by Author", track numbers,
// brace groups and recording words ("64k", "Unabridged") dropped.
//
// Pure functions, safe from any thread. Input that is not valid UTF-8 is
// read as if each ill-formed sequence were U+FFFD; every text returned is
// valid UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavro::text {

struct TitleReading {
  std::string title;   // letter case as in the name; may be empty
  std::string author;  // empty when the name carries none
};

TitleReading parse_folder_title(std::string_view name);

// 2 to 4 words, each starting with an upper-case letter, made of letters,
// apostrophes, ',', '-' and '.', not all capitals, and no stop word such
// as "the" or "audiobook".
bool looks_like_author(std::string_view text);

// Leaves out words that describe the recording: "mp3s", "(mp3)",
// "unabridged", "(unabridged)", bit rates such as "64k", and numbers such as
// "01.02.03". Kept words are unchanged and in order.
std::vector<std::string_view> drop_noise_words(const std::vector<std::string_view>& words);

// True for a title that says nothing: empty, "track…", or only spaces and
// digits.
bool is_generic_title(std::string_view text);

}  // namespace tavro::text
