// Tag and cue-sheet texts as a person reads them: each control character
// (C0, DEL, C1) becomes a blank, as in names of files and folders.
//
// Done where a book is assembled rather than in the format readers, so that
// facts an earlier scan kept in known.json read the same as a fresh probe's
// without opening every file again.
//
// Pure functions over plain values; safe from any thread.
#pragma once

#include "records/known.h"
#include "text/cue_sheet.h"

namespace tavro::scan {

// Title, album, artist, series, place and chapter titles; each is then
// trimmed of white space at both ends, as the readers deliver them, so a
// control character at an end goes as a blank there would have.
void make_tags_readable(records::Known& known);

// The file name and the chapter titles; the sheet's values are not trimmed,
// so neither are these.
void make_cue_readable(text::CueSheet& sheet);

}  // namespace tavro::scan
