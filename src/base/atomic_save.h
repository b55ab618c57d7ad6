// atomic_save: replaces a file as a whole or leaves it untouched. The bytes
// go to a temporary file beside the target; only when every byte is written,
// flushed and synced is that file renamed over the target, and then the
// folder is synced so the rename itself survives a power cut.
//
// Temporary names: kFixed is the target's name with its extension replaced
// by "tmp" (settings.tmp for settings.json), left behind when the rename
// fails and overwritten by the next save; callers keep two saves of one file
// from overlapping. kUnique adds the process id and a counter, so saves of
// one target from several threads never share a temporary file; it is
// removed when the save fails.
//
// No locking of its own; safe from any thread for distinct temporary files.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/status.h"

namespace tavro {

enum class TempName { kFixed, kUnique };

// The kFixed temporary file used for `target`.
std::filesystem::path temp_path_for(const std::filesystem::path& target);

// Ok when the target now holds `bytes`; else the system's text of the error
// that stopped it (the caller knows which file it was). `mode` gives the file's permission bits (0600 for files
// holding secrets).
Status atomic_save(const std::filesystem::path& target, std::string_view bytes, unsigned mode = 0644,
                   TempName temp = TempName::kFixed);

}  // namespace tavro
