// LibraryState: all library data of the program behind one lock: the
// settings, the book list, the known map, the progress map and the rescan
// counters, plus the data folder, which is fixed before the state is
// shared. Made once at start and shared by std::shared_ptr between the
// commands, the rescan thread and the place-sync thread.
//
// Lock: the data is reachable only through lock(), whose guard holds the
// lock for as long as it lives; functions that need the lock held take the
// guard, so holding it is checked by the compiler. Hold it for the whole of
// an operation, saves included. Its place in the lock order is in
// base/lock_order.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/lock_order.h"
#include "base/ranked_mutex.h"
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

// Everything the lock guards.
struct LibraryData {
  records::Settings settings;
  std::vector<records::Book> books;
  records::KnownMap known;
  records::ProgressMap progress;
  ScanState scan;
};

class LibraryState {
 public:
  // `progress_cap`: the most progress.json may hold (a test may take less).
  explicit LibraryState(std::filesystem::path data_folder, LibraryData data = {},
                        std::size_t progress_cap = records::kProgressFileCap)
      : data_folder_(std::move(data_folder)), progress_cap_(progress_cap), data_(std::move(data)) {}
  LibraryState(const LibraryState&) = delete;
  LibraryState& operator=(const LibraryState&) = delete;

  // The state with its lock held; the lock goes with the guard.
  class Locked {
   public:
    LibraryData* operator->() const { return &state_->data_; }
    LibraryData& operator*() const { return state_->data_; }
    const std::filesystem::path& data_folder() const { return state_->data_folder_; }
    std::size_t progress_cap() const { return state_->progress_cap_; }

   private:
    friend class LibraryState;
    explicit Locked(LibraryState& state) : lock_(state.mutex_), state_(&state) {}
    std::unique_lock<base::RankedMutex> lock_;
    LibraryState* state_;
  };

  // Waits for the lock. Never take it again while the guard lives.
  [[nodiscard]] Locked lock() { return Locked(*this); }

  // Fixed at construction; no lock needed.
  const std::filesystem::path& data_folder() const { return data_folder_; }

 private:
  base::RankedMutex mutex_{base::kLibraryStateRank, "LibraryState"};
  const std::filesystem::path data_folder_;
  const std::size_t progress_cap_;
  LibraryData data_;  // guarded by mutex_
};

// A state filled from the four files of `data_folder` (a missing or refused
// file gives its empty value; refused settings and progress files are kept
// aside first). The scan counters start at zero.
std::shared_ptr<LibraryState> load_library_state(const std::filesystem::path& data_folder);

// Saves of the state's own files, under the lock the guard holds. A failed
// save leaves the old file and the data in memory as they are; its text
// also goes to standard error, and the caller decides whether anyone else
// hears of it.
Status store_settings(const LibraryState::Locked& state);
Status store_progress(const LibraryState::Locked& state);
Status store_library(const LibraryState::Locked& state);
Status store_known(const LibraryState::Locked& state);

}  // namespace tavro::library
