// atomic_save: replaces a file as a whole or leaves it untouched. The bytes
// go to a temporary file beside the target; only when every byte is written,
// flushed and synced is that file renamed over the target, and then the
// folder is synced so the rename itself survives a power cut. The rename
// replaces whatever stands at the target's name: a symbolic link there is
// replaced, never followed.
//
// Temporary names (TempName):
//   kFixed       the target's name with its extension replaced by "tmp"
//                (settings.tmp for settings.json); left behind when the
//                rename fails and overwritten by the next save
//   kUnique      the target's name with the process id and a counter added,
//                so saves of one target from several threads never share a
//                temporary file; removed when the save fails
//   kHiddenPart  ".<name>.part" (.book.json.part for book.json), hidden and
//                of the form of a file being received; removed when the save
//                fails
// Callers of kFixed and kHiddenPart keep two saves of one file from
// overlapping. With `no_follow` the temporary file is opened with
// O_NOFOLLOW, so a symbolic link planted at its name fails the save instead
// of taking the bytes to where it points.
//
// No locking of its own; safe from any thread for distinct temporary files.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/status.h"

namespace tavro {

enum class TempName { kFixed, kUnique, kHiddenPart };

struct SaveOptions {
  // The saved file's permission bits, set whatever an older temporary file
  // had (0600 for files holding secrets).
  unsigned mode = 0644;
  TempName temp = TempName::kFixed;
  // A symbolic link at the temporary name fails the save (ELOOP).
  bool no_follow = false;
};

// The kFixed temporary file used for `target`.
std::filesystem::path temp_path_for(const std::filesystem::path& target);

// Ok when the target now holds `bytes`; else the system's text of the error
// that stopped it (the caller knows which file it was).
Status atomic_save(const std::filesystem::path& target, std::string_view bytes, const SaveOptions& options = {});

// The same save for a caller that words the failure itself: 0 when the
// target now holds `bytes`, else the errno that stopped it.
int atomic_save_errno(const std::filesystem::path& target, std::string_view bytes, const SaveOptions& options = {});

}  // namespace tavro
