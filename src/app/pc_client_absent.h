#pragma once
// What the library commands see of the Books-from-the-PC client while the
// program has none: no PC is joined, the PC offers no books, nothing has been
// downloaded and a place handed over goes nowhere. These are exactly the
// answers the client gives before its state exists, so the commands already
// follow the full paths; the client replaces these when it arrives.
// Thread rules: pure; callable from any thread.

#include <string_view>
#include <vector>

#include "json/value.h"
#include "pcbooks/pc_book.h"
#include "records/book.h"

namespace tavro::app::pc_client {

inline bool joined() { return false; }
inline std::vector<pcbooks::PcBook> book_list() { return {}; }
inline std::vector<records::Book> library_books() { return {}; }
inline void queue_place_push(std::string_view /*pc_id*/, const json::Value& /*place*/) {}

}  // namespace tavro::app::pc_client
