#pragma once
// The two commands that work on the book list itself: `library` (the books,
// with series facts borrowed from their twins on the PC, then the books
// downloaded from the PC) and `set_dur` (a duration measured while playing,
// taken into the known map and into every book holding that file).
// Thread rules: both run on the main thread and take the LibraryState lock
// themselves; `library` holds it only while copying the books.

#include <string_view>
#include <vector>

#include "app/dispatcher.h"
#include "library/library_state.h"
#include "pcbooks/pc_book.h"
#include "pcclient/pc_client.h"
#include "records/book.h"
#include "twins/twins.h"

namespace tavro::app {

// Books with an empty series whose twin has one take the twin's series and
// order; nothing else changes.
void borrow_twin_series(std::vector<records::Book>& books, const std::vector<pcbooks::PcBook>& pc_books,
                        const twins::TwinsMap& twins);

// Lays the files out end to end from their durations (records/end_to_end.h),
// sets the book's total, and moves each user chapter
// by as much as its file's start moved. Generated chapters keep their time.
void lay_out_files(records::Book& book);

// Takes `dur` for the file at `path` (the system's form): the known entry
// under its '/' form always, each book whose first such file differs by 0.5 s
// or more is laid out again. Only a positive finite `dur` is taken. Saves
// library.json and known.json when a book changed. Takes the state's lock.
// Returns whether a book changed.
bool set_file_duration(library::LibraryState& state, std::string_view path, double dur);

// The library reply: the stored books (series borrowed from twins), then the
// downloaded PC books, as one JSON array.
std::string library_json(library::LibraryState& state, const pcclient::PcClient* pc);

Outcome library_command(const CommandEnv& env, const Args& args);
Outcome set_dur_command(const CommandEnv& env, const Args& args);

}  // namespace tavro::app
