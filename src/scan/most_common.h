// The tag text most files of a book agree on, the key functions it is used
// with, and the tidying of album tags into titles.
//
// Pure functions; safe from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/known.h"

namespace tavro::scan {

// A view into the record itself, or into storage that outlives the
// most_common call; never into a temporary.
using KnownKey = std::function<std::string_view(const records::Known&)>;

// The trimmed, non-empty text that most knowns give; between equally common
// texts the shorter in bytes, then the one met first. Empty when none gives
// a text.
std::string most_common(const std::vector<records::Known>& knowns, const KnownKey& key);

std::string_view album_of(const records::Known& known);
// The album without a trailing disc marker ("Ember Road (Disc 2)" gives
// "Ember Road"), unless the marker is all there is. It makes a new text, so
// it is not a KnownKey itself: callers keep the results and hand out views.
std::string album_base_of(const records::Known& known);
std::string_view artist_of(const records::Known& known);
std::string_view series_of(const records::Known& known);
// The place tag, only for files whose trimmed series tag is `series`.
KnownKey place_in_series(std::string series);

// Removes the usual "(Unabridged)"-style markers, folds white space runs to
// one blank and drops trailing blanks, '-' and ':'.
std::string clean_album(std::string_view album);

}  // namespace tavro::scan
