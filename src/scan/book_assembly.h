// The finished Book record from a draft (title, author, series, order,
// chapters, covers, position files), and the pass over the whole list that
// clears lone series and sorts the library.
//
// Pure apart from reading cue sheets and picture metadata through the
// FileSystem; safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "records/book.h"
#include "scan/book_draft.h"
#include "scan/file_system.h"

namespace tavro::scan {

// `roots` are the library roots the scan was given. The draft's files move
// into the book; its knowns and paths are left for the caller, the knowns'
// tag texts made readable (readable_tags.h).
records::Book assemble_book(BookDraft& draft, const std::vector<std::string>& roots,
                            const FileSystem& fs = real_file_system());

// Clears every series that fewer than two books hold; `order` stays.
void clear_lone_series(std::vector<records::Book>& books);

// Stable natural sort by `order`.
void sort_books(std::vector<records::Book>& books);

}  // namespace tavro::scan
