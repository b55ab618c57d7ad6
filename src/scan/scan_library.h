// The library scan: library roots in, the book list and a fresh known map
// out. Walks every root, groups folders into books, drops duplicate copies,
// gathers each file's facts through the caller's cache, and assembles and
// sorts the books.
//
// Runs on the calling thread and calls `file_facts` and `on_progress` there
// only; it keeps no state between calls and never fails (what can't be read
// is left out or gets empty facts). Exceptions thrown by the callbacks pass
// through to the caller, which runs the scan under its thread guard.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/book.h"
#include "records/known.h"
#include "scan/file_system.h"

namespace tavro::scan {

// The facts of one audio file, given the size and floored mtime the scan
// read; the rescan passes the probe behind the old known map.
using FileFacts = std::function<records::Known(const std::filesystem::path& path,
                                               std::uint64_t size, std::uint64_t mtime)>;

// Called after every 10th file and after the last of `total`; `total`
// counts every audio file found, so `done` may stop below it when copies
// were left out.
using OnProgress =
    std::function<void(std::uint64_t done, std::uint64_t total, std::string_view file_name)>;

// Progress is reported once per this many files.
inline constexpr std::uint64_t kProgressEvery = 10;

struct ScanResult {
  std::vector<records::Book> books;  // sorted by `order`
  records::KnownMap known;           // exactly the files that ended up in a book
};

// `roots` are library folders that exist, in the user's order. A folder
// reached from two of them (one root inside another, or one folder by two
// paths) is taken once, from the first root that reaches it, so each book
// is in the list once.
ScanResult scan_library(const std::vector<std::string>& roots, const FileFacts& file_facts,
                        const OnProgress& on_progress,
                        const FileSystem& fs = real_file_system());

}  // namespace tavro::scan
