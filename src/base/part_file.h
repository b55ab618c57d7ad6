// PartFile: the one durable way the program writes a file. The bytes go to
// a part file beside the target (opened anew or, to resume, appended to).
// Then finish() syncs and closes the part file, and the caller checks what
// it wrote (a download compares the length with the one the PC gave); only
// when that holds does put_in_place() rename the part file over the target
// and sync the target's folder. So after a power cut the target holds
// either its old content or every byte written, never a short or empty
// file under its final name, and a part file that failed the check stays
// for a resume. atomic_save (atomic_save.h) is a PartFile written in one
// go; a download's book files are PartFiles filled chunk by chunk. commit()
// is the two steps in one, for a writer with nothing to check between.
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
  // Sync and close: 0 when every byte appended is on the disk, else the
  // errno. The part file stays.
  int finish();
  // Only after finish() gave 0: rename over the target and sync the
  // target's folder; 0 when the target now holds every byte appended, else
  // the errno (the part file then stays).
  int put_in_place();
  // finish(), then put_in_place() when it gave 0.
  int commit();
  // Closes without putting anything in place; the part file stays.
  int close();

 private:
  UniqueFd fd_;
  std::filesystem::path part_;
  std::filesystem::path target_;
};

// Syncs the folder's entries; only tried.
void sync_folder(const std::filesystem::path& folder);

// The part file for `target` that a resumable writer keeps: ".<name>.part"
// beside it.
std::filesystem::path part_path_for(const std::filesystem::path& target);

}  // namespace tavro
