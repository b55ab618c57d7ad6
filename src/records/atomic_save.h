// atomic_save: replaces a file as a whole or leaves it untouched. The bytes
// go to the target's name with its extension replaced by "tmp" (settings.tmp
// for settings.json); only when every byte is written, flushed and synced is
// that file renamed over the target, and then the folder is synced.
// No locking: callers keep two saves of one file from overlapping.
#pragma once

#include <filesystem>
#include <string_view>

namespace tavro::records {

// The temporary file used for `target`.
std::filesystem::path temp_path_for(const std::filesystem::path& target);

// True when the target now holds `bytes`. Callers other than tests ignore it.
// `mode` gives the file's permission bits (0600 for files holding secrets).
bool atomic_save(const std::filesystem::path& target, std::string_view bytes, unsigned mode = 0644);

}  // namespace tavro::records
