// PcBook and PcFile: one book that the paired PC offers and one of its
// files, as the PC lists them and as a download's book.json keeps them.
// Plain values that own their texts and lists; no locking here (the PC
// client's list lock guards the list that holds them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/book.h"

namespace tavro::pcbooks {

struct PcFile {
  std::string rel;         // path inside the book, '/' separated
  std::uint64_t size = 0;  // bytes
  double dur = 0.0;        // seconds
  double start = 0.0;      // seconds from the start of the book
  bool operator==(const PcFile&) const = default;
};

struct PcBook {
  std::string id;  // the PC's own id, compared byte for byte with library ids
  std::string title;
  std::string author;
  std::string series;
  std::string order;
  double dur = 0.0;  // seconds
  std::vector<records::Chapter> chapters;
  std::vector<PcFile> files;  // in the PC's order
  std::uint64_t bytes = 0;
  bool cover = false;  // the PC has a cover picture for it
  std::string here;    // "done", "getting", "partial" or "": state on this device
  bool operator==(const PcBook&) const = default;
};

}  // namespace tavro::pcbooks
