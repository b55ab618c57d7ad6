// The cover picture of a book among the pictures of its folders, and the
// audio file whose embedded picture can stand in for one.
//
// Reads only picture metadata through the FileSystem; safe from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "records/book.h"
#include "records/known.h"
#include "scan/file_system.h"

namespace tavro::scan {

// Pictures at or below this size are too small to be a cover unless their
// name says they are one.
inline constexpr std::uint64_t kMinUnnamedCoverBytes = 8000;

// The full path, as text, of the first picture named like a cover ("cover",
// "front", "folder", or any name holding "cover"), else of the largest
// picture above kMinUnnamedCoverBytes (the later of equals); empty when none.
std::string book_cover(const std::vector<std::filesystem::path>& others,
                       const FileSystem& fs = real_file_system());

// The path of the first file whose known record holds a picture; empty when
// none does.
std::string cover_file(const std::vector<records::BFile>& files,
                       const std::vector<records::Known>& knowns);

}  // namespace tavro::scan
