// The PC's book list on this device. refresh_pc_books fetches it from the
// joined PC when asked ("/child/books", with "&rev=<stored revision>" when
// a revision is stored and the list is not empty), takes the reply only
// whole (a "same": true keeps everything; "books" must be an array whose
// every element is a PcBook, else the reply is dropped), and stores it in
// pc-books.json, in memory and, with the reply's "rev" (empty when it is
// not a string), in pc-books.rev. It then returns a copy of the stored list
// with `here` worked out for this device. A failed fetch shows only in the
// status (`msg`, `online`, as pc_get sets them); the stored list is
// returned all the same.
//
// Fetches are serialised by the client's fetch lock, taken outermost, so
// the list and its revision always come from one reply. The other locks
// are taken one at a time, none across the request, the parse or a file.
// Thread rules: any thread where blocking is allowed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pcbooks/pc_book.h"
#include "pcclient/downloaded_books.h"

namespace tavro::pcclient {

class PcClient;

std::vector<pcbooks::PcBook> refresh_pc_books(PcClient& client, bool refresh);

// One fetch of the list from the joined PC, as refresh_pc_books makes it:
// true when the PC gave its list (taken, or "same"), false when it could not
// be asked or gave no list that could be taken.
bool fetch_book_list(PcClient& client);

// The extra query of a fetch: "&rev=" and the encoded, trimmed revision, or
// empty when none is stored or the list is empty.
std::string rev_query(const std::optional<std::string>& stored_rev, bool list_empty);

// Sets `here` of every book: "done" when its first download folder has the
// marker; "getting" when that folder lacks it and the book is queued or is
// `downloading`, or when it has no folder and is queued; "partial" for a
// folder without the marker otherwise; empty for the rest.
void mark_here(std::vector<pcbooks::PcBook>& books, const std::vector<DownloadedBook>& downloaded,
               std::string_view downloading, const std::vector<std::string>& queue);

}  // namespace tavro::pcclient
