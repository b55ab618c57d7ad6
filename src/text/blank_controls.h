// Control characters (C0, DEL and C1) have no glyph: a text carrying them
// would show empty boxes, or act as escape sequences in a terminal. Names
// of files and tag texts alike read each one as a blank.
//
// Pure function; safe from any thread.
#pragma once

#include <string>

namespace tavro::text {

// Each control character in UTF-8 `text` becomes one blank: a byte below
// 0x20, 0x7F, and the two bytes C2 80 to C2 9F of U+0080 to U+009F. Blanks
// are not merged, so what follows keeps its place.
void blank_controls(std::string& text);

}  // namespace tavro::text
