/*
 * tv_command checks the client, then sends any command other than "open" straight to tv_send with
 * an empty id and no place. For "open" it first resolves the PC id and the place through
 * opening_for, and that lookup finishes before any request is made. tv_send stores a place before
 * it issues the relay request. read_answer turns each reply body into JSON.
 */
#include "pcclient/tv_remote.h"

#include <algorithm>

#include "json/reader.h"
#include "library/library_state.h"
#include "library/timeline.h"
#include "library/twins_cache.h"
#include "pcclient/answer_caps.h"
#include "pcclient/pc_client.h"
#include "pcclient/pc_get.h"
#include "pcclient/pc_library.h"
#include "pcclient/place_push.h"
#include "pcclient/url_encode.h"

namespace tavro::pcclient {
namespace {

constexpr char kOpen[] = "open";

// A failed request's error is passed on without parsing. Otherwise the parse result, error
// included, is returned.
Result<json::Value> read_answer(Result<std::string> body) {
  if (!body) return body.error();
  return json::parse_value(*body);
}

struct Opening {
  std::string pc_id;
  json::Value place;  // null: none goes
};

// The PC's id of the book and the place to send; nothing for a library
// book without a twin.
std::optional<Opening> opening_for(PcClient& client, library::LibraryState& state, const std::string& id,
                                   const json::Value& place) {
  // A downloaded book is handled without taking the library lock, and its place is kept unchanged.
  if (id.starts_with(kPcIdPrefix)) return Opening{id.substr(kPcIdPrefix.size()), place};
  // The lock lives until this function returns, covering the twin lookup and the place mapping.
  // The requests come only afterwards, in tv_send.
  auto locked = state.lock();
  const std::vector<pcbooks::PcBook> pc_books = client.pc_book_list();
  const twins::TwinsMap twins = library::twins_cached(locked->books, pc_books);
  auto twin = twins.find(id);
  if (twin == twins.end()) return std::nullopt;
  // The place starts as null. It stays null when either record is missing, no place was given, or
  // map_progress gives nothing.
  Opening opening{twin->second, nullptr};
  const auto& books = locked->books;
  auto book = std::find_if(books.begin(), books.end(), [&](const records::Book& b) { return b.id == id; });
  auto pc = std::find_if(pc_books.begin(), pc_books.end(),
                         [&](const pcbooks::PcBook& p) { return p.id == opening.pc_id; });
  if (book != books.end() && pc != pc_books.end() && !place.is_null()) {
    if (std::optional<json::Value> moved =
            library::map_progress(place, library::book_timeline(*book), library::pc_book_timeline(*pc))) {
      opening.place = std::move(*moved);
    }
  }
  return opening;
}

}  // namespace

Result<json::Value> tv_send(PcClient& client, const std::string& cmd, const std::string& pc_id,
                            const json::Value& place) {
  // Only "open" with a place stores that place. A failed store returns its message, and the TV
  // request is never sent.
  if (cmd == kOpen && !place.is_null()) {
    if (Status stored = push_place(client, pc_id, place); !stored.ok()) return Error{stored.message()};
  }
  // For example, "play" with an empty id gives "&cmd=play&id=".
  const std::string extra = "&cmd=" + url_encode(cmd) + "&id=" + url_encode(pc_id);
  return read_answer(pc_get(client, "/child/tvsend", extra, kTvAnswerCap));
}

Result<json::Value> tv_state(PcClient* client) {
  // A missing client gives kNotJoined here, not the kConnectFirst that tv_command gives.
  if (!client) return Error{kNotJoined};
  return read_answer(pc_get(*client, "/child/tvstate", "", kTvAnswerCap));
}

Result<json::Value> tv_command(PcClient* client, library::LibraryState& state, const std::string& cmd,
                               const std::string& id, const json::Value& place) {
  // Both a missing client and a client that has not joined get kConnectFirst.
  if (!client || !client->joined()) return Error{kConnectFirst};
  if (cmd != kOpen) return tv_send(*client, cmd, "", nullptr);
  std::optional<Opening> opening = opening_for(*client, state, id, place);
  if (!opening) return Error{kNotSharedForTv};
  return tv_send(*client, kOpen, opening->pc_id, opening->place);
}

}  // namespace tavro::pcclient
