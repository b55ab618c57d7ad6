#include "pcclient/places_sync.h"

#include <algorithm>
#include <limits>

#include "base/failure_log.h"
#include "guard/panic.h"
#include "json/reader.h"
#include "library/library_state.h"
#include "library/timeline.h"
#include "library/twins_cache.h"
#include "pcclient/answer_caps.h"
#include "pcclient/book_list.h"
#include "pcclient/download_control.h"
#include "pcclient/pc_client.h"
#include "pcclient/pc_get.h"
#include "pcclient/pc_library.h"
#include "pcclient/place_push.h"

namespace tavro::pcclient {
namespace {

// "<what> at line L column C" for the first character of a value that is
// not the object it should be.
std::string not_an_object_text(std::string_view body) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (char c : body) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
    if (c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "expected a JSON object at line " + std::to_string(line) + " column " + std::to_string(column);
}

const json::Value* find_place(const json::Value::Object& places, std::string_view id) {
  auto it = places.find(id);
  return it == places.end() ? nullptr : &it->second;
}

template <class T>
const T* first_with_id(const std::vector<T>& items, std::string_view id) {
  auto it = std::find_if(items.begin(), items.end(), [&](const T& x) { return x.id == id; });
  return it == items.end() ? nullptr : &*it;
}

static_assert(kMaxPcPlaces == kMaxPcBooks, "a PC place for every book the list may hold, and no more");

// One place of a PC book in the contest for the places kept:
// a local one, or one of the PC's that is newer than the local one.
struct PcPlaceEntry {
  std::int64_t time;
  const std::string* key;     // the local key, "pc:<id>"; owned by `keys` or the map
  const json::Value* taken;   // the PC's place to take over; null for a local one kept as it is
};

// Every PC place newer than the local one under "pc:<id>" is taken over,
// and when that would leave more than `max_places` places of PC books the
// newest are kept (the greater place time; on a tie the smaller id), the
// rest dropped with a line on standard error. Local places of library books
// (ids without "pc:") are never looked at. True when the map changed.
bool take_pc_places(records::ProgressMap& local, const json::Value::Object& pc_places, std::size_t max_places) {
  std::vector<std::string> keys;  // the keys of the places taken over, in order as the reply's are
  std::vector<const json::Value*> newer;
  for (const auto& [pc_id, place] : pc_places) {
    std::string key = std::string(kPcIdPrefix) + pc_id;
    if (place_time(&place) > place_time(find_place(local, key))) {
      keys.push_back(std::move(key));
      newer.push_back(&place);
    }
  }
  std::size_t count = 0;  // places of PC books once the newer ones are in
  for (auto it = local.lower_bound(kPcIdPrefix); it != local.end() && it->first.starts_with(kPcIdPrefix); ++it) {
    ++count;
  }
  for (const std::string& key : keys) {
    if (!local.contains(key)) ++count;
  }
  if (count <= max_places) {
    for (std::size_t i = 0; i < keys.size(); ++i) local.insert_or_assign(std::move(keys[i]), *newer[i]);
    return !keys.empty();
  }
  std::vector<PcPlaceEntry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < keys.size(); ++i) entries.push_back({place_time(newer[i]), &keys[i], newer[i]});
  for (auto it = local.lower_bound(kPcIdPrefix); it != local.end() && it->first.starts_with(kPcIdPrefix); ++it) {
    if (!std::binary_search(keys.begin(), keys.end(), it->first)) entries.push_back({place_time(&it->second), &it->first, nullptr});
  }
  const auto newest_first = [](const PcPlaceEntry& a, const PcPlaceEntry& b) {
    return a.time != b.time ? a.time > b.time : *a.key < *b.key;
  };
  std::nth_element(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(max_places), entries.end(),
                   newest_first);
  // Dropped first (a local place under the key of a dropped newer one goes
  // with it); the key is copied, as it may be the erased entry's own.
  for (auto it = entries.begin() + static_cast<std::ptrdiff_t>(max_places); it != entries.end(); ++it) {
    local.erase(std::string(*it->key));
  }
  const std::size_t dropped = entries.size() - max_places;
  entries.resize(max_places);
  for (const PcPlaceEntry& e : entries) {
    if (e.taken) local.insert_or_assign(*e.key, *e.taken);
  }
  log_failure("places of PC books dropped",
              Status::Fail(std::to_string(dropped) + " of the oldest, to keep " + std::to_string(max_places)))
      .ignore();
  return true;
}

// Of more than kMaxPushesPerSync places queued, the newest go in this run,
// in the order they were queued; the others are sent by later runs, since
// they stay newer than the PC's.
void keep_newest_pushes(OutgoingPlaces& out) {
  if (out.size() <= kMaxPushesPerSync) return;
  std::vector<std::size_t> order(out.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return place_time(&out[a].second) > place_time(&out[b].second);
  });
  order.resize(kMaxPushesPerSync);
  std::sort(order.begin(), order.end());
  OutgoingPlaces kept;
  kept.reserve(order.size());
  for (std::size_t i : order) kept.push_back(std::move(out[i]));
  out = std::move(kept);
}

struct Merge {
  OutgoingPlaces outgoing;
  bool changed = false;
};

// Steps under the LibraryState lock: no request, no lock but the twins
// cache's, taken inside twins_cached.
Merge merge_places(library::LibraryData& data, const json::Value::Object& pc_places,
                   const std::vector<pcbooks::PcBook>& pc_books, std::size_t max_pc_places) {
  Merge m;
  records::ProgressMap& local = data.progress;
  // The PC's places of downloaded books, taken over whole when newer, and
  // at most kMaxPcPlaces of them kept.
  if (take_pc_places(local, pc_places, max_pc_places)) m.changed = true;
  // Local places of downloaded books that are newer than the PC's.
  for (const auto& [key, place] : local) {
    if (!key.starts_with(kPcIdPrefix)) continue;
    const std::string pc_id = key.substr(kPcIdPrefix.size());
    if (place_time(&place) > place_time(find_place(pc_places, pc_id))) m.outgoing.emplace_back(pc_id, place);
  }
  // Twins: the cached pairs, and library books whose id is a PC id of the
  // places.
  const twins::TwinsMap twins = library::twins_cached(data.books, pc_books);
  std::vector<std::pair<std::string, std::string>> pairs(twins.begin(), twins.end());
  for (const auto& entry : pc_places) {
    const std::string& pc_id = entry.first;
    if (!twins.contains(pc_id) && first_with_id(data.books, pc_id)) pairs.emplace_back(pc_id, pc_id);
  }
  for (const auto& [library_id, pc_id] : pairs) {
    const records::Book* book = first_with_id(data.books, library_id);
    if (!book) continue;
    const bool same = library_id == pc_id;
    const pcbooks::PcBook* pc_book = same ? nullptr : first_with_id(pc_books, pc_id);
    if (!same && !pc_book) continue;
    const json::Value* local_place = find_place(local, library_id);
    const json::Value* pc_place = find_place(pc_places, pc_id);
    const std::int64_t local_time = place_time(local_place);
    const std::int64_t pc_time = place_time(pc_place);
    if (pc_time > local_time) {
      std::optional<json::Value> taken =
          same ? std::optional<json::Value>(*pc_place)
               : library::map_progress(*pc_place, library::pc_book_timeline(*pc_book), library::book_timeline(*book));
      if (!taken) continue;
      // The bookmarks stay this device's own.
      if (local_place) {
        const json::Value* marks = local_place->find("marks");
        if (json::Value::Object* object = taken->as_object(); object && marks) object->insert_or_assign("marks", *marks);
      }
      local.insert_or_assign(library_id, std::move(*taken));
      m.changed = true;
    } else if (local_place && local_time > pc_time) {
      std::optional<json::Value> sent =
          same ? std::optional<json::Value>(*local_place)
               : library::map_progress(*local_place, library::book_timeline(*book), library::pc_book_timeline(*pc_book));
      if (!sent) continue;
      queue_outgoing(m.outgoing, pc_id, std::move(*sent), local_time);
    }
  }
  keep_newest_pushes(m.outgoing);
  return m;
}

}  // namespace

std::int64_t place_time(const json::Value* place) {
  if (!place) return -1;
  const json::Value* at = place->find("at");
  if (!at) return 0;
  if (const std::int64_t* i = at->as_int()) return *i;
  if (const std::uint64_t* u = at->as_uint()) {
    return *u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? static_cast<std::int64_t>(*u)
                                                                                       : 0;
  }
  return 0;
}

void queue_outgoing(OutgoingPlaces& out, const std::string& pc_id, json::Value place, std::int64_t local_time) {
  for (const auto& [id, queued] : out) {
    if (id == pc_id && place_time(&queued) >= local_time) return;
  }
  std::erase_if(out, [&](const auto& entry) { return entry.first == pc_id; });
  out.emplace_back(pc_id, std::move(place));
}

Result<json::Value::Object> fetch_places(PcClient& client) {
  Result<std::string> body = pc_get(client, "/child/places", "", kPlacesAnswerCap);
  if (!body) return body.error();
  Result<json::Value> value = json::parse_value(*body);
  if (!value) return value.error();
  json::Value::Object* places = value->as_object();
  if (!places) return Error{not_an_object_text(*body)};
  return std::move(*places);
}

Status sync_places(PcClient* client, library::LibraryState& state) {
  if (!client || !client->joined()) return Status::Ok();
  const ClientConfig& config = client->config();
  const auto started = config.clocks.monotonic();
  Result<json::Value::Object> pc_places = fetch_places(*client);
  if (!pc_places) return Status::Fail(pc_places.error().message);
  // A failed refresh shows in `msg`; the run goes on with the stored list.
  if (client->claim_list_refresh()) refresh_pc_books(*client, true);
  const std::vector<pcbooks::PcBook> pc_books = client->pc_book_list();
  Merge merge;
  {
    auto locked = state.lock();
    merge = merge_places(*locked, *pc_places, pc_books, config.max_pc_places);
    if (merge.changed) library::store_progress(locked).ignore();  // a failure is on standard error
  }
  for (const auto& [pc_id, place] : merge.outgoing) {
    // No push that could end after the run's time; the rest go next run.
    if (config.clocks.monotonic() - started + config.timeouts.request_total > config.timeouts.places_sync) break;
    if (Status pushed = push_place(*client, pc_id, place); !pushed.ok()) return pushed;
  }
  if (merge.changed) client->bump_pc_rev();
  return Status::Ok();
}

void start_sync_thread(PcClient& client, std::function<void()> run_once) {
  client.start_thread("pc-sync", [&client, run_once = std::move(run_once)] {
    while (client.sleep_unless_stopped(client.config().sync_period)) {
      // One run that fails leaves the next ones to come.
      guard::run_guarded(run_once);
    }
  });
}

void start_places_sync(PcClient& client, std::shared_ptr<library::LibraryState> state) {
  start_sync_thread(client, [&client, state = std::move(state)] {
    // Nobody waits for the sync thread's runs: a failure is dropped, and the
    // downloads resume whatever the sync gave.
    guard::run_guarded([&] { sync_places(&client, *state).ignore(); });
    resume_downloads(&client);
  });
}

}  // namespace tavro::pcclient
