// The reader of cue sheets: the audio file a sheet names and the start and
// title of each track. Reads FILE, TRACK, TITLE and INDEX 01 in any letter
// case and ignores every other line. It takes text and knows no files; the
// caller reads the sheet (under a size cap) and decodes it as UTF-8.
//
// Pure functions, safe from any thread. Never fails: a sheet it cannot make
// sense of gives an empty file name and no chapters. Ill-formed UTF-8 is
// read as U+FFFD, and values are cut on character boundaries, so every
// text returned is valid UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavro::text {

struct CueChapter {
  double start = 0;  // seconds from the start of the audio file of the track
  std::string title;
};

struct CueSheet {
  std::string file;  // the first non-empty quoted FILE name
  std::vector<CueChapter> chapters;  // in the order of the sheet, unsorted
};

// Frames are 1/75 s, unless some frame value is 75 or more: then the third
// number of every index in the sheet is read as hundredths.
CueSheet parse_cue(std::string_view text);

// The text between the line's first '"' and the next one, or the rest of
// the line when the second is missing; empty without a '"'. The view points
// into `line`.
std::string_view quoted_text(std::string_view line);

}  // namespace tavro::text
