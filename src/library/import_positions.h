// import_positions: takes listening places over from the other player's
// position files that the scanner listed in each book's `sabp` field, and
// stores them in the progress map as places marked with `src` "sabp".
//
// A place the page stored (any value that is not an object with `src`
// exactly "sabp") is never replaced. Without force a book is imported only
// once: its id then stays in `sabp_done`, so a place the user removed does
// not come back. With force, earlier imports are taken again.
//
// Runs under the caller's hold of the state's lock; the position files are
// read under it (each under a small size cap).
#pragma once

#include <cstdint>

#include "json/value.h"
#include "library/library_state.h"
#include "records/book.h"
#include "library/sabp_place.h"

namespace tavro::library {

// Returns how many books got a place; when that is above 0, progress.json
// and then settings.json are saved.
std::uint64_t import_positions(LibraryState::Locked& state, bool force);

// The stored value for one place in `book` (members in key order: at, fin,
// marks, rel, speed, src, t). `now_ms` stands in for a place with no
// last-played time. REQUIRES: place.file < book.files.size().
json::Value imported_place(const records::Book& book, const SabpPlace& place, std::int64_t now_ms);

}  // namespace tavro::library
