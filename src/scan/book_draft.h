// The working data of one book between grouping and assembly: its files in
// book order with their facts, and the other files of its folders.
//
// A plain value owned by the scan; no sharing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "records/book.h"
#include "records/known.h"
#include "scan/book_sources.h"

namespace tavro::scan {

struct BookDraft {
  BookSource source;
  std::filesystem::path folder;              // the book folder
  std::string id;
  std::vector<std::filesystem::path> paths;  // real paths, in step with files
  std::vector<records::BFile> files;         // start set
  std::vector<records::Known> knowns;        // in step with files
  std::vector<std::filesystem::path> others; // pictures, cue sheets, position files
  double dur = 0.0;
  std::uint32_t hidden_copies = 0;
};

}  // namespace tavro::scan
