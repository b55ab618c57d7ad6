// SabpPlace and sabp_position_for_book: the place to take over for one book
// from the other player's position files listed in its `sabp` field: the
// stream reader gives each file's record, and this matches the record to the
// book's files, which needs the scan's book ids and file layout.
// Reads those files (read-only, each under kMaxPositionFileBytes) and nothing
// else; callable from any thread, including with the library lock held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "records/book.h"

namespace tavro::library {

struct SabpPlace {
  std::size_t file = 0;  // index into the book's files
  double t = 0;          // seconds into that file
  double speed = 1;
  std::int64_t at = 0;   // last played, ms since 1970-01-01 UTC; 0 when unknown
  bool fin = false;
};

// Of the book this reads only id, sabp and each file's rel and dur.
// The most recently played record wins (the first one on a tie). None when
// no position file gives a record, when that record's file is not among the
// book's files, or for a place in the first five seconds of the first file
// of an unfinished book.
std::optional<SabpPlace> sabp_position_for_book(const records::Book& book);

}  // namespace tavro::library
