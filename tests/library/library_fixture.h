// Shared pieces of the library tests: a fresh LibraryState over a data
// folder, books to put in it, and position files of the other player built
// as Java serialization streams, and a wait for the rescan under way.
// Temporary folders and file writes come from fixtures/temp_folder.h.
// Threads: wait_idle takes the state's lock; the rest touch no shared state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/temp_folder.h"
#include "library/library_state.h"
#include "records/book.h"

namespace tavro::library::testing {

// A state as load_library_state gives it for an empty data folder.
std::shared_ptr<LibraryState> empty_state(const std::filesystem::path& data_folder);

// The scan state once the rescan under way has installed (or failed). Not a
// timing check: the limit only keeps a rescan that never ends from hanging
// the run.
ScanState wait_idle(LibraryState& state);

// One stored place of the other player, as its "BookData" object holds it.
struct ForeignPlace {
  std::string file_name = "b.mp3";
  std::int64_t position = 100;        // whole seconds into the file
  float speed = 1.25f;
  std::string state = "started";      // "finished" marks the book done
  std::int64_t last_played = 0;       // ms since 1970; 0 leaves the Date out
};
// The shared position-file builder with these defaults; the speed is a Java float.
fixtures::Bytes position_file_bytes(const ForeignPlace& p);

// A book in `dir` with files a.mp3 and b.mp3 (600 s each), and, when
// `sabp_file` is not empty, that position file listed in `sabp`.
records::Book two_file_book(const std::string& dir, const std::string& sabp_file = {});

}  // namespace tavro::library::testing
