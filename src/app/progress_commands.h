#pragma once
// The commands that change saved listening places: `progress_set` stores (or,
// with null, forgets) one book's place and writes progress.json; for a book
// that also lives on the joined PC the place goes to the PC client as well.
// `import_again` takes the other player's position files over once more.
// Thread rules: both run on the main thread and hold the LibraryState lock
// for the whole call, saves included.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/dispatcher.h"
#include "json/value.h"
#include "library/library_state.h"
#include "pcbooks/pc_book.h"
#include "pcclient/pc_client.h"
#include "records/book.h"
#include "twins/twins.h"

namespace tavro::app {

// The twin's id and the place moved onto the twin's files, for a library
// book whose twin is on the PC; nothing when the book has no twin, either
// copy is missing, or the place cannot be moved.
std::optional<std::pair<std::string, json::Value>> place_for_twin(const std::vector<records::Book>& books,
                                                                  const std::vector<pcbooks::PcBook>& pc_books,
                                                                  const twins::TwinsMap& twins, std::string_view id,
                                                                  const json::Value& place);

// Stores `place` under `id` (null removes the entry), then saves progress.json.
// A place of a downloaded PC book ("pc:<id>") or of a library book with a
// twin on the joined PC is handed to the place push first (`pc` may be null).
void set_progress(library::LibraryState& state, pcclient::PcClient* pc, std::string_view id,
                  const json::Value& place);

Outcome progress_set_command(const CommandEnv& env, const Args& args);
Outcome import_again_command(const CommandEnv& env, const Args& args);

}  // namespace tavro::app
