/*
 * Changes saved listening places. place_for_twin moves a library book's place onto the timeline of
 * its twin on the PC. set_progress, under the LibraryState lock, forgets or stores the place and
 * hands it to the PC client's place push when the book is a PC book or has a twin there, then
 * saves progress. import_again reads the position files again under the lock and replies with how
 * many were imported.
 */
#include "app/progress_commands.h"

#include <algorithm>
#include <string>

#include "library/import_positions.h"
#include "library/timeline.h"
#include "library/twins_cache.h"
#include "pcclient/pc_library.h"
#include "pcclient/place_push.h"

namespace tavro::app {
std::optional<std::pair<std::string, json::Value>> place_for_twin(const std::vector<records::Book>& books,
                                                                  const std::vector<pcbooks::PcBook>& pc_books,
                                                                  const twins::TwinsMap& twins, std::string_view id,
                                                                  const json::Value& place) {
  // The twins map is keyed by library id and gives the twin's PC id.
  auto twin = twins.find(std::string(id));
  if (twin == twins.end()) return std::nullopt;
  auto book = std::find_if(books.begin(), books.end(), [&](const records::Book& b) { return b.id == id; });
  auto pc = std::find_if(pc_books.begin(), pc_books.end(),
                         [&](const pcbooks::PcBook& p) { return p.id == twin->second; });
  // Both the library book and its PC twin must be in the lists given, or nothing is moved.
  if (book == books.end() || pc == pc_books.end()) return std::nullopt;
  // The place is mapped from the library book's timeline onto the PC book's; a place that cannot
  // be mapped gives nothing.
  auto moved = library::map_progress(place, library::book_timeline(*book), library::pc_book_timeline(*pc));
  if (!moved) return std::nullopt;
  return std::make_pair(twin->second, std::move(*moved));
}

void set_progress(library::LibraryState& state, pcclient::PcClient* pc, std::string_view id,
                  const json::Value& place) {
  // The PC and twins-cache locks are taken one after another under this one
  // (base/lock_order.h).
  auto locked = state.lock();
  if (place.is_null()) {
    // Forgetting a place pushes nothing to the PC.
    locked->progress.erase(std::string(id));
  } else {
    // The prefix test is on bytes: "PC:" names a library book.
    if (id.starts_with(pcclient::kPcIdPrefix)) {
      // With the prefix stripped, the rest of the id is what the place push is keyed by.
      pcclient::queue_place_push(pc, id.substr(pcclient::kPcIdPrefix.size()), place);
    } else if (pc && pc->joined()) {
      std::vector<pcbooks::PcBook> pc_books = pc->pc_book_list();
      twins::TwinsMap twins = library::twins_cached(locked->books, pc_books);
      if (auto moved = place_for_twin(locked->books, pc_books, twins, id, place)) {
        pcclient::queue_place_push(pc, moved->first, moved->second);
      }
    }
    // The place is stored locally whether or not it was also pushed.
    locked->progress[std::string(id)] = place;
  }
  library::store_progress(locked).ignore();  // the reply stays null
}

Outcome progress_set_command(const CommandEnv& env, const Args& args) {
  set_progress(*env.state, env.pc.get(), args.text(0), args.any(1));
  return Outcome::null();
}

Outcome import_again_command(const CommandEnv& env, const Args&) {
  std::uint64_t imported = 0;
  {
    auto locked = env.state->lock();
    imported = library::import_positions(locked, true);
  }
  // The count is written as decimal text, which is a JSON number.
  return Outcome::value(std::to_string(imported));
}

}  // namespace tavro::app
