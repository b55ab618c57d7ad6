#pragma once
// What the library commands ask of the Books-from-the-PC client: whether a
// PC is joined, the PC's book list, the finished downloads as library books,
// and handing over a changed place. `client` is null when the program has no
// client (a test without one); the answers are then those of a client that
// has never joined a PC.
// Thread rules: joined and book_list take the client's link and list locks
// one at a time, so they may be called with the LibraryState lock held.

#include <string_view>
#include <vector>

#include "json/value.h"
#include "pcbooks/pc_book.h"
#include "pcclient/pc_client.h"
#include "records/book.h"

namespace tavro::app::pc_client {

inline bool joined(const pcclient::PcClient* client) { return client && client->joined(); }

inline std::vector<pcbooks::PcBook> book_list(const pcclient::PcClient* client) {
  return client ? client->pc_book_list() : std::vector<pcbooks::PcBook>{};
}

// Downloaded books do not join the library yet.
inline std::vector<records::Book> library_books(const pcclient::PcClient*) { return {}; }

// Places are not sent to the PC yet; the places sync will carry them.
inline void queue_place_push(const pcclient::PcClient*, std::string_view /*pc_id*/, const json::Value& /*place*/) {}

}  // namespace tavro::app::pc_client
