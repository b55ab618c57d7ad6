// Removal of duplicate copies inside one folder ("01 (1).mp3" beside
// "01.mp3"): when enough files pair up under one copy suffix, the side with
// fewer bytes goes.
//
// Pure; sizes come from the caller. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavro::scan {

// Folders with fewer audio files are never thinned.
inline constexpr std::size_t kMinFilesForCopies = 4;

// `names` are one folder's audio files in book order, as text. One flag per
// file, true for the files to leave out: the copies, or, when the copies
// hold more bytes, the originals. `size_of(i)` gives file i's size in bytes
// (0 when unreadable) and is asked only for the files of the chosen pairs.
// Folders below kMinFilesForCopies files are left alone.
std::vector<bool> copies_to_drop(const std::vector<std::string>& names,
                                 const std::function<std::uint64_t(std::size_t)>& size_of);

}  // namespace tavro::scan
