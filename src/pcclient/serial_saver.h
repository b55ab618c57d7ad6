// SerialSaver: saves of one file (or of files that share a temporary name)
// made one at a time, so the newest state is the one left on disk.
//
// Each save takes its snapshot of the data inside the saver's lock and
// writes it through the atomic save before the lock is let go. Whatever
// change a caller made before calling save() is therefore in its snapshot or
// in a later one; two savers racing can no longer finish in the wrong order
// and leave the older state in the file.
//
// Lock order: a saver's lock is outermost. It is never taken while a data
// lock (the client's or the library's) is held; the snapshot function takes
// the data locks it needs inside it, one at a time.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "base/atomic_save.h"
#include "base/failure_log.h"
#include "base/lock_order.h"
#include "base/ranked_mutex.h"

namespace tavro::pcclient {

class SerialSaver {
 public:
  SerialSaver() = default;
  SerialSaver(const SerialSaver&) = delete;
  SerialSaver& operator=(const SerialSaver&) = delete;

  // `snapshot()` gives the file's whole text. Ok when the file holds it; a
  // failure also goes to standard error.
  template <class Snapshot>
  Status save(const std::filesystem::path& file, Snapshot&& snapshot, unsigned mode = 0644,
              TempName temp = TempName::kFixed) {
    std::lock_guard lock(mutex_);
    const std::string bytes = snapshot();
    const Status saved = atomic_save(file, bytes, {.mode = mode, .temp = temp});
    if (!saved.ok()) {
      std::string what = file.string();
      what += " not saved";
      log_failure(what, saved).ignore();
    }
    return saved;
  }

 private:
  base::RankedMutex mutex_{base::kPcSaverRank, "PC file saver"};
};

}  // namespace tavro::pcclient
