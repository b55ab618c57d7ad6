// Places sync: listening places kept in step with the joined PC, both ways.
// One run (sync_places) fetches the PC's places ("/child/places", one JSON
// object from PC book id to place), refreshes the PC book list when it is
// empty or was refreshed more than kListRefreshGap ago (monotonic clock),
// then, under the LibraryState lock:
//  - takes over every PC place newer than the local one under "pc:<id>";
//  - queues every local "pc:" place newer than the PC's;
//  - for each library book with a twin on the PC (the twins cache, plus a
//    library book whose id is itself a PC id of the places), moves the newer
//    place across with map_progress: a place pulled keeps the local
//    bookmarks, a place pushed drops them; of several places queued for one
//    PC book the one with the greatest place time goes (the first on a tie);
//  - saves progress.json when anything was taken over;
// and, with the lock released, pushes the queued places one by one. The
// first push that fails ends the run with its text; `rev` moves only after a
// whole run that took a place over.
//
// Bounds, so that a PC cannot grow progress.json and the memory without
// end, nor stop the person's own places from being saved, nor hold a run
// for long: a place of the PC's whose text is over kMaxPcPlaceText is
// refused; at most ClientConfig::max_pc_places (kMaxPcPlaces) places of PC
// books, taking at most ClientConfig::max_pc_place_bytes (kMaxPcPlaceBytes)
// of progress.json, are kept, the newest (what is refused or dropped is
// named in one line on standard error; places of library books are never
// touched); at most kMaxPushesPerSync places go per run, the newest, in
// queue order; and no push starts that could end past timeouts.places_sync
// (120 s) from the run's start. What is not sent goes in a later run.
//
// "Newer" compares place times: the integer "at" of an object place (0 for
// any other place or "at"), -1 where a side has no place at all.
//
// The sync thread runs a sync every sync_period (first after one period),
// then resumes downloads; a run that fails or throws ends that run only.
//
// Thread rules: sync_places blocks on the network and runs on the sync
// thread or the blocking pool; no lock is held across a request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/status.h"
#include "json/value.h"

namespace tavro::library {
class LibraryState;
}

namespace tavro::pcclient {

class PcClient;

// kMaxPcPlaces and kMaxPcPlaceBytes (client_config.h): the most places of
// PC books ("pc:<id>") kept on this device, and the most bytes they take in
// progress.json. A run that would keep more keeps the newest and names the
// number dropped on standard error.
// The longest text of one place of the PC's that is taken: a place is a
// time and a few numbers, and its bookmarks, which have no count limit and
// notes of up to 200 characters, so a place with a few hundred bookmarks
// still passes; a place of a hostile PC stays small against the bytes all
// PC places may take together.
inline constexpr std::size_t kMaxPcPlaceText = std::size_t{64} << 10;
struct PcPlaceBounds {
  std::size_t max_places;
  std::size_t max_bytes;
};
// The most places one run sends to the PC; the others wait for later runs.
inline constexpr std::size_t kMaxPushesPerSync = 100;

// The PC's places, or the text of a failed request or of a reply that is
// not one JSON object ("<why> at line L column C").
Result<json::Value::Object> fetch_places(PcClient& client);

// The place time of a place; -1 for none (a null pointer).
std::int64_t place_time(const json::Value* place);

// The places queued for the PC in one run, in the order they go.
using OutgoingPlaces = std::vector<std::pair<std::string, json::Value>>;
// Queues `place` for `pc_id`, whose local place had the time `local_time`,
// unless a place already queued for that id has that time or more; the
// place it wins over leaves the queue.
void queue_outgoing(OutgoingPlaces& out, const std::string& pc_id, json::Value place, std::int64_t local_time);

// Nothing happens, and the run succeeds, without a client or a joined PC.
Status sync_places(PcClient* client, library::LibraryState& state);

// Starts the sync thread: `run_once` every sync_period until the client
// stops, each run inside its own guard.
void start_sync_thread(PcClient& client, std::function<void()> run_once);
// The program's sync thread: sync_places (its failure dropped), then
// resume_downloads.
void start_places_sync(PcClient& client, std::shared_ptr<library::LibraryState> state);

}  // namespace tavro::pcclient
