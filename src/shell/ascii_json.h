#pragma once
// A JSON text with every character beyond ASCII written as a \u escape (two
// for one beyond U+FFFF), so it means the same but is pure ASCII. The script
// engine keeps such a text in one byte per character; with a single
// character beyond ASCII it takes two per character, and a long reply then
// costs seconds to copy into the engine, carry to the page and parse there.
// Each byte that does not begin a valid UTF-8 sequence becomes U+FFFD.
// The input must be JSON, so such characters can only lie inside strings.
// Thread rules: none (a pure function).

#include <string>

namespace tavro::shell {

// Returns `json` itself, moved, when it is ASCII already.
std::string ascii_json(std::string json);

}  // namespace tavro::shell
