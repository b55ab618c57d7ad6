// The box walk of the ISO base media file format (MP4, M4A, M4B) over the
// in-memory payload of the "moov" box.
//
// A box is a 32-bit big-endian size and a 4-byte type; size 1 means a 64-bit
// size follows the type, size 0 means the box runs to the end of the range
// that holds it. The size counts the header. A box whose end lies beyond its
// parent's range stops the walk of that parent there: siblings after a lying
// size are never guessed at.
//
// Offsets are byte offsets into the moov data. Pure functions; the data span
// must outlive every walk over it. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavro::media {

constexpr std::uint32_t fourcc(const char (&s)[5]) {
  return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
         (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

// Item types of the iTunes tag list that start with the byte 0xA9 (©).
constexpr std::uint32_t fourcc_copyright(const char (&s)[4]) {
  return (0xA9u << 24) | (std::uint32_t(std::uint8_t(s[0])) << 16) |
         (std::uint32_t(std::uint8_t(s[1])) << 8) | std::uint32_t(std::uint8_t(s[2]));
}

struct BoxEntry {
  std::uint64_t payload = 0;  // first byte after the header
  std::uint32_t type = 0;
  std::uint64_t end = 0;  // one past the box's last byte
};

// A range of the moov data: (payload start, end) of one box.
struct BoxRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// Walks the boxes that lie one after another from `start`, up to
// min(end, data size). Yields entries lazily so that a parent holding
// millions of tiny boxes costs no memory.
class BoxWalk {
 public:
  BoxWalk(std::span<const std::byte> data, std::uint64_t start, std::uint64_t end);
  BoxWalk(std::span<const std::byte> data, BoxRange range) : BoxWalk(data, range.start, range.end) {}

  std::optional<BoxEntry> next();

  // Where the next header is read from (meaningful until next() fails).
  std::uint64_t position() const { return pos_; }

 private:
  std::span<const std::byte> data_;
  std::uint64_t pos_;
  std::uint64_t end_;
  bool done_ = false;
};

std::vector<BoxEntry> list_boxes(std::span<const std::byte> data, BoxRange range);

// The first box of `type` in the range, as (payload start, end).
std::optional<BoxRange> find_box(std::span<const std::byte> data, BoxRange range, std::uint32_t type);

}  // namespace tavro::media
