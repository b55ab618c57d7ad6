// LibraryState: all library data of the program behind one lock: the data
// folder, the settings, the book list, the known map, the progress map and
// the rescan counters. Made once at start and shared by std::shared_ptr
// between the commands, the rescan thread and the place-sync thread.
//
// Lock: `mutex` guards every field except `data_folder`, which is fixed
// before the state is shared. Hold it for the whole of an operation, saves
// included. Lock order: this lock before the twins-cache lock and before
// the PC client's locks; never take it while holding one of those.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/status.h"
#include "json/writer.h"
#include "records/book.h"
#include "records/known.h"
#include "records/progress.h"
#include "records/settings.h"

namespace tavro::library {

// The rescan's status, as the scan_state reply shows it.
struct ScanState {
  bool running = false;
  std::uint64_t done = 0;     // files looked at in the current rescan
  std::uint64_t total = 0;    // audio files found in the current rescan
  std::string file;           // last part of the file last reported
  std::uint64_t rev = 0;      // rescans completed since start
  std::uint64_t imported = 0; // places imported by the last rescan
  std::uint64_t books = 0;    // books the last rescan installed
  std::string error;          // "" or the text about missing folders
  bool operator==(const ScanState&) const = default;
};

// The eight members in the order above.
void write_scan_state(json::Writer& w, const ScanState& scan);

struct LibraryState {
  std::mutex mutex;
  std::filesystem::path data_folder;  // fixed at start; no lock needed
  records::Settings settings;
  std::vector<records::Book> books;
  records::KnownMap known;
  records::ProgressMap progress;
  ScanState scan;
};

// A state filled from the four files of `data_folder` (a missing or refused
// file gives its empty value; refused settings and progress files are kept
// aside first). The scan counters start at zero.
std::shared_ptr<LibraryState> load_library_state(const std::filesystem::path& data_folder);

// Saves of the state's own files. A failed save leaves the old file and the
// data in memory as they are; its text also goes to standard error, and the
// caller decides whether anyone else hears of it.
// REQUIRES: the caller holds state.mutex.
Status save_settings(const LibraryState& state);
Status save_progress(const LibraryState& state);
Status save_library(const LibraryState& state);
Status save_known(const LibraryState& state);

}  // namespace tavro::library
