// Removal of duplicate copies inside one folder ("01 (1).mp3" beside
// "01.mp3"): when enough files pair up under one copy suffix, the side with
// fewer bytes goes.
//
// Pure apart from reading file sizes through the FileSystem; safe from any
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scan/file_system.h"

namespace tavro::scan {

// Folders with fewer audio files are never thinned.
inline constexpr std::size_t kMinFilesForCopies = 4;

// `files` is one folder's audio files in book order. Removes the copies (or,
// when the copies hold more bytes, the originals), keeps the order of the
// rest, and returns how many files were removed. Folders below
// kMinFilesForCopies files are left alone.
std::uint32_t drop_copies(std::vector<std::filesystem::path>& files,
                          const FileSystem& fs = real_file_system());

// The same decision without touching the list, over the files' names as
// text: one flag per file, true for the files to leave out. `size_of(i)`
// gives file i's size in bytes (0 when unreadable) and is asked only for the
// files of the chosen pairs.
std::vector<bool> copies_to_drop(const std::vector<std::string>& names,
                                 const std::function<std::uint64_t(std::size_t)>& size_of);

}  // namespace tavro::scan
