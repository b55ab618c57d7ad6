/*
 * Imports the other player's listening places into the progress map. For each book with position
 * files, it decides whether an import is allowed, then reads the place and stores it as an object
 * tagged src "sabp". It also records the book in sabp_done. Saves happen only when at least one
 * place changed.
 */
#include "library/import_positions.h"

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_set>

namespace tavro::library {
namespace {

json::Value finite_or_null(double v) {
  return std::isfinite(v) ? json::Value(v) : json::Value(nullptr);
}

std::int64_t now_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // A clock set before the epoch yields 0 rather than a negative time.
  return ms > 0 ? static_cast<std::int64_t>(ms) : 0;
}

// Only an entry this importer wrote itself may be replaced, and only by force.
bool may_replace(const json::Value& entry) {
  const json::Value* src = entry.find("src");
  if (src == nullptr) return false;
  const std::string* text = src->as_string();
  return text != nullptr && *text == "sabp";
}

}  // namespace

json::Value imported_place(const records::Book& book, const SabpPlace& place, std::int64_t now) {
  json::Value::Object v;
  v["rel"] = json::Value(book.files[place.file].rel);
  v["t"] = finite_or_null(place.t);
  // std::round rounds halves away from zero.
  v["speed"] = finite_or_null(std::round(place.speed * 100.0) / 100.0);
  v["fin"] = json::Value(place.fin);
  v["at"] = json::Value(place.at > 0 ? place.at : now);
  v["src"] = json::Value("sabp");
  v["marks"] = json::Value(json::Value::Array{});
  return json::Value(std::move(v));
}

std::uint64_t import_positions(LibraryState::Locked& state, bool force) {
  std::unordered_set<std::string> done(state->settings.sabp_done.begin(), state->settings.sabp_done.end());
  std::uint64_t count = 0;
  for (const records::Book& book : state->books) {
    if (book.sabp.empty()) continue;
    const auto entry = state->progress.find(book.id);
    if (entry == state->progress.end()) {
      // With no stored entry, the book is imported unless an earlier import is recorded and force
      // is off.
      if (!force && done.contains(book.id)) continue;
    } else if (!force || !may_replace(entry->second)) {
      continue;
    }
    const std::optional<SabpPlace> place = sabp_position_for_book(book);
    // A place naming a file past the book's list is dropped; this keeps imported_place's
    // precondition.
    if (!place || place->file >= book.files.size()) continue;

    state->progress[book.id] = imported_place(book, *place, now_ms());
    // insert reports true only for a new id, so sabp_done gets no duplicates when force re-imports
    // a book.
    if (done.insert(book.id).second) state->settings.sabp_done.push_back(book.id);
    ++count;
  }
  if (count > 0) {
    // A failed save is on standard error; the places stay in memory and go
    // out with the next save.
    store_progress(state).ignore();
    store_settings(state).ignore();
  }
  return count;
}

}  // namespace tavro::library
