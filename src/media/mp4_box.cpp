/*
 * Iterates ISO boxes lazily over a byte span. BoxWalk::next reads one header at pos_, checks that
 * the box fits before end_, and advances to the box's end. list_boxes and find_box drive one walk,
 * either collecting every entry or stopping at the first box of a type. A failed header sets
 * done_, so every later call returns nothing.
 */
#include "media/mp4_box.h"

#include <algorithm>

#include "base/byte_cursor.h"

namespace tavro::media {

BoxWalk::BoxWalk(std::span<const std::byte> data, std::uint64_t start, std::uint64_t end)
    : data_(data), pos_(start), end_(std::min<std::uint64_t>(end, data.size())) {}

std::optional<BoxEntry> BoxWalk::next() {
  // pos_ can start past end_ when the range given is reversed.
  if (done_ || pos_ > end_ || end_ - pos_ < 8) {
    done_ = true;
    return std::nullopt;
  }
  const ByteCursor here = ByteCursor(data_).at(pos_);
  const std::uint32_t size32 = here.u32_at(0);
  const std::uint32_t type = here.u32_at(4);
  std::uint64_t header = 8;
  std::uint64_t box_end = 0;
  if (size32 == 0) {
    // A size-0 box runs to end_, so the next call finds no room and ends the walk.
    box_end = end_;
  } else if (size32 == 1) {
    if (!here.fits(0, 16)) {
      done_ = true;
      return std::nullopt;
    }
    const std::uint64_t size64 = here.u64_at(8);
    header = 16;
    // A size that would carry the end past 2^64 lies beyond every end.
    if (size64 < 16 || size64 > end_ - pos_) {
      done_ = true;
      return std::nullopt;
    }
    box_end = pos_ + size64;
  } else if (size32 < 8) {
    done_ = true;
    return std::nullopt;
  } else {
    if (size32 > end_ - pos_) {
      done_ = true;
      return std::nullopt;
    }
    box_end = pos_ + size32;
  }
  // A box at 100 with size 24 gives payload 108 and end 124.
  BoxEntry entry{pos_ + header, type, box_end};
  pos_ = box_end;
  return entry;
}

std::vector<BoxEntry> list_boxes(std::span<const std::byte> data, BoxRange range) {
  std::vector<BoxEntry> out;
  BoxWalk walk(data, range);
  while (auto box = walk.next()) out.push_back(*box);
  return out;
}

std::optional<BoxRange> find_box(std::span<const std::byte> data, BoxRange range, std::uint32_t type) {
  BoxWalk walk(data, range);
  while (auto box = walk.next()) {
    if (box->type == type) return BoxRange{box->payload, box->end};
  }
  return std::nullopt;
}

}  // namespace tavro::media
