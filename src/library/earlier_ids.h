// Places stored under a book's earlier id. While every '\' of a folder's
// path was read as '/', a folder "dup\one" had the id of the folder "one"
// inside "dup" (scan::earlier_book_id); now it has its own. A place stored
// under the earlier id moves to the book's id when it can only be that
// book's: no book of the list has the earlier id, no other book had it, and
// the book has no place of its own yet. Everything else stays as stored: a
// place under an id that a book of the list has is that book's.
//
// Runs under the caller's hold of the library state's lock.
#pragma once

#include <cstddef>
#include <vector>

#include "records/book.h"
#include "records/progress.h"

namespace tavro::library {

// Moves such places within `progress`; returns how many moved.
std::size_t move_places_to_current_ids(const std::vector<records::Book>& books, records::ProgressMap& progress);

}  // namespace tavro::library
