#include "pcclient/places_sync.h"

#include <algorithm>
#include <limits>

#include "base/failure_log.h"
#include "guard/panic.h"
#include "json/reader.h"
#include "json/writer.h"
#include "library/library_state.h"
#include "library/timeline.h"
#include "library/twins_cache.h"
#include "pcclient/answer_caps.h"
#include "pcclient/book_list.h"
#include "pcclient/download_control.h"
#include "pcclient/pc_client.h"
#include "pcclient/pc_get.h"
#include "pcclient/pc_http.h"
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
static_assert(kMaxPcPlaceBytes <= records::kProgressFileCap / 8, "the library's places keep most of progress.json");

// The bytes a place takes in progress.json: its key, its value, the colon
// and the comma.
std::size_t stored_size(std::string_view key, std::size_t value_size) {
  return json::string_text_size(key) + value_size + 2;
}

// One place of a PC book in the contest for the places kept:
// a local one, or one of the PC's that is newer than the local one.
struct PcPlaceEntry {
  std::int64_t time;
  const std::string* key;     // the local key, "pc:<id>"; owned by `keys` or the map
  const json::Value* taken;   // the PC's place to take over; null for a local one kept as it is
  std::size_t size;           // its bytes in progress.json
};

// What one run did not keep of the PC's places.
struct NotKept {
  std::size_t refused = 0;  // each over kMaxPcPlaceText
  std::size_t dropped = 0;  // the oldest, past a bound
  bool by_count = false;    // the count bound, not the bytes, stopped the places kept
};

// A place of the PC's whose text is too large to be a place.
bool too_large(const json::Value& place) { return json::write_json(place).size() > kMaxPcPlaceText; }

// The one line on standard error for what the PC sent that was not kept.
void log_not_kept(const NotKept& not_kept, const PcPlaceBounds& bounds) {
  std::string text;
  if (not_kept.dropped > 0) {
    text = std::to_string(not_kept.dropped) + " of the oldest, to keep " +
           (not_kept.by_count ? std::to_string(bounds.max_places) : "within " + cap_text(bounds.max_bytes));
  }
  if (not_kept.refused > 0) {
    if (!text.empty()) text += "; ";
    text += std::to_string(not_kept.refused) + " refused, each over " + cap_text(kMaxPcPlaceText);
  }
  if (text.empty()) return;
  log_failure(not_kept.dropped > 0 ? "places of PC books dropped" : "places of PC books refused", Status::Fail(text))
      .ignore();
}

// Every PC place newer than the local one under "pc:<id>" is taken over,
// unless its text is over kMaxPcPlaceText (a place is a time, a few
// numbers and its bookmarks). When that would leave more places of PC books than
// `bounds.max_places`, or more bytes of them than `bounds.max_bytes`, the
// newest are kept (the greater place time; on a tie the smaller id), the
// rest dropped. Local places of library books (ids without "pc:") are never
// looked at, so nothing the PC sends can stop them from being saved. True
// when the map changed; what was not kept is added to `not_kept`.
bool take_pc_places(records::ProgressMap& local, const json::Value::Object& pc_places, const PcPlaceBounds& bounds,
                    NotKept& not_kept) {
  std::vector<std::string> keys;  // the keys of the places taken over, in order as the reply's are
  std::vector<PcPlaceEntry> entries;
  for (const auto& [pc_id, place] : pc_places) {
    std::string key = std::string(kPcIdPrefix) + pc_id;
    const std::int64_t time = place_time(&place);
    if (time <= place_time(find_place(local, key))) continue;
    const std::size_t value_size = json::write_json(place).size();  // too_large, with the size kept
    if (value_size > kMaxPcPlaceText) {
      ++not_kept.refused;
      continue;
    }
    entries.push_back({time, nullptr, &place, stored_size(key, value_size)});
    keys.push_back(std::move(key));
  }
  // `keys` is complete: its strings no longer move.
  for (std::size_t i = 0; i < keys.size(); ++i) entries[i].key = &keys[i];
  for (auto it = local.lower_bound(kPcIdPrefix); it != local.end() && it->first.starts_with(kPcIdPrefix); ++it) {
    if (std::binary_search(keys.begin(), keys.end(), it->first)) continue;
    entries.push_back(
        {place_time(&it->second), &it->first, nullptr, stored_size(it->first, json::write_json(it->second).size())});
  }
  std::size_t bytes = 0;
  for (const PcPlaceEntry& e : entries) bytes += e.size;
  std::size_t kept = entries.size();
  if (entries.size() > bounds.max_places || bytes > bounds.max_bytes) {
    std::sort(entries.begin(), entries.end(), [](const PcPlaceEntry& a, const PcPlaceEntry& b) {
      return a.time != b.time ? a.time > b.time : *a.key < *b.key;
    });
    // The newest, as many as both bounds let in.
    std::size_t kept_bytes = 0;
    kept = 0;
    while (kept < entries.size() && kept < bounds.max_places && kept_bytes + entries[kept].size <= bounds.max_bytes) {
      kept_bytes += entries[kept].size;
      ++kept;
    }
    not_kept.by_count = kept == bounds.max_places;
    // Dropped first (a local place under the key of a dropped newer one
    // goes with it); the key is copied, as it may be the erased entry's own.
    for (std::size_t i = kept; i < entries.size(); ++i) local.erase(std::string(*entries[i].key));
  }
  bool changed = kept < entries.size();
  for (std::size_t i = 0; i < kept; ++i) {
    if (!entries[i].taken) continue;
    local.insert_or_assign(*entries[i].key, *entries[i].taken);
    changed = true;
  }
  not_kept.dropped = entries.size() - kept;
  return changed;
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
// cache's, taken inside twins_cached. What the PC sent that was not kept
// is named in one line on standard error.
Merge merge_places(library::LibraryData& data, const json::Value::Object& pc_places,
                   const std::vector<pcbooks::PcBook>& pc_books, const PcPlaceBounds& bounds) {
  Merge m;
  records::ProgressMap& local = data.progress;
  // The PC's places of downloaded books, taken over whole when newer, and
  // kept within their bounds.
  NotKept not_kept;
  if (take_pc_places(local, pc_places, bounds, not_kept)) m.changed = true;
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
      // Nor a library book's place: no single place of the PC's grows
      // progress.json by more than a place's size.
      if (too_large(*pc_place)) {
        ++not_kept.refused;
        continue;
      }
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
  log_not_kept(not_kept, bounds);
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
    merge = merge_places(*locked, *pc_places, pc_books, {config.max_pc_places, config.max_pc_place_bytes});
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
