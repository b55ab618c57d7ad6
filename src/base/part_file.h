// PartFile: the one durable way the program writes a file. The bytes go to
// a part file beside the target (opened anew or, to resume, appended to);
// commit() then syncs the part file, closes it, renames it over the target
// and syncs the target's folder, so that after a power cut the target holds
// either its old content or every byte that was committed, never a short or
// empty file under its final name. atomic_save (atomic_save.h) is a PartFile
// written in one go; a download's book files are PartFiles filled chunk by
// chunk.
//
// sync_folder makes the entries of a folder durable (the names created or
// renamed in it); a caller that marks a set of files as complete syncs their
// folders first. A failed folder sync cannot be undone and is only tried.
//
// Test seam: set_durable_observer sees every step (file synced, renamed,
// folder synced) in the order it happens, with its path.
//
// A PartFile is a move-only value of one thread; the free functions are
// safe from any thread.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/unique_fd.h"

namespace tavro {

enum class DurableStep { kFileSynced, kRenamed, kFolderSynced };
// Called with the part file (kFileSynced), the target (kRenamed) or the
// folder (kFolderSynced). Set it before the threads that write start.
using DurableObserver = void (*)(DurableStep step, const std::filesystem::path& path);
void set_durable_observer(DurableObserver observer);

struct PartOptions {
  // The file's permission bits, set whatever an older part file had.
  unsigned mode = 0644;
  // Append to what the part file holds (a resumed download) instead of
  // starting it empty.
  bool append = false;
  // A symbolic link at the part file's name fails the open (ELOOP).
  bool no_follow = false;
};

class PartFile {
 public:
  // Opens `part`, whose bytes will replace `target` at commit(). 0 when
  // open, else the errno; `file` is then not open.
  static int open(const std::filesystem::path& part, const std::filesystem::path& target, const PartOptions& options,
                  PartFile& file);

  PartFile() = default;
  PartFile(PartFile&&) noexcept = default;
  PartFile& operator=(PartFile&&) noexcept = default;

  bool is_open() const { return fd_.valid(); }
  // 0 when every byte went out, else the errno.
  int append(std::string_view bytes);
  // Sync, close, rename over the target, sync the target's folder: 0 when
  // the target now holds every byte appended, else the errno. The part file
  // stays when the sync, the close or the rename fails.
  int commit();
  // The two halves of commit(): sync and close; then rename and sync the
  // folder (only after finish() gave 0).
  int finish();
  int put_in_place();
  // Closes without putting anything in place; the part file stays.
  int close();

 private:
  UniqueFd fd_;
  std::filesystem::path part_;
  std::filesystem::path target_;
};

// Syncs the folder's entries; only tried.
void sync_folder(const std::filesystem::path& folder);

}  // namespace tavro
