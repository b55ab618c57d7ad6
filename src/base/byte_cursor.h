// ByteCursor: a bounded, non-owning big-endian reader over a byte span.
//
// Every binary reader (MP4 boxes, ID3 tags, MPEG frames, Java streams) goes
// through this type instead of doing index arithmetic on raw buffers, so a
// lying size field can never reach past the bytes that really exist.
//
// Reads advance the cursor only when they succeed and return false when too
// few bytes remain. The `*_at` peeks read at an offset from the current
// position without moving, and yield 0 for a field that does not fit whole:
// several container formats define "a field beyond the data reads as 0".
//
// Thread rules: a cursor is a small value; copies are independent. It never
// owns its bytes: the viewed buffer must outlive the cursor and every span or
// child cursor taken from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tavro {

class ByteCursor {
 public:
  ByteCursor() = default;
  explicit ByteCursor(std::span<const std::byte> bytes) : bytes_(bytes) {}

  std::size_t remaining() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  std::span<const std::byte> rest() const { return bytes_; }

  bool skip(std::uint64_t n) {
    if (n > bytes_.size()) return false;
    bytes_ = bytes_.subspan(static_cast<std::size_t>(n));
    return true;
  }

  bool read_u8(std::uint8_t& out) { return read_be(1, out); }
  bool read_u16(std::uint16_t& out) { return read_be(2, out); }
  bool read_u24(std::uint32_t& out) { return read_be(3, out); }
  bool read_u32(std::uint32_t& out) { return read_be(4, out); }
  bool read_u64(std::uint64_t& out) { return read_be(8, out); }

  // Takes the next n bytes as a span; the cursor moves past them.
  bool read_bytes(std::uint64_t n, std::span<const std::byte>& out) {
    if (n > bytes_.size()) return false;
    out = bytes_.first(static_cast<std::size_t>(n));
    bytes_ = bytes_.subspan(static_cast<std::size_t>(n));
    return true;
  }

  // A child cursor bounded to the next n bytes (one box, one frame); the
  // parent moves past them.
  bool sub(std::uint64_t n, ByteCursor& out) {
    std::span<const std::byte> part;
    if (!read_bytes(n, part)) return false;
    out = ByteCursor(part);
    return true;
  }

  // A view starting `offset` bytes further on; empty when that lies beyond.
  ByteCursor at(std::uint64_t offset) const {
    if (offset > bytes_.size()) return ByteCursor();
    return ByteCursor(bytes_.subspan(static_cast<std::size_t>(offset)));
  }

  std::uint8_t u8_at(std::uint64_t offset) const { return static_cast<std::uint8_t>(peek_be(offset, 1)); }
  std::uint16_t u16_at(std::uint64_t offset) const { return static_cast<std::uint16_t>(peek_be(offset, 2)); }
  std::uint32_t u24_at(std::uint64_t offset) const { return static_cast<std::uint32_t>(peek_be(offset, 3)); }
  std::uint32_t u32_at(std::uint64_t offset) const { return static_cast<std::uint32_t>(peek_be(offset, 4)); }
  std::uint64_t u64_at(std::uint64_t offset) const { return peek_be(offset, 8); }

  // True when `width` bytes at `offset` lie inside the view.
  bool fits(std::uint64_t offset, std::uint64_t width) const {
    return offset <= bytes_.size() && width <= bytes_.size() - offset;
  }

 private:
  template <typename T>
  bool read_be(std::size_t width, T& out) {
    if (width > bytes_.size()) return false;
    out = static_cast<T>(peek_be(0, width));
    bytes_ = bytes_.subspan(width);
    return true;
  }

  std::uint64_t peek_be(std::uint64_t offset, std::size_t width) const {
    if (!fits(offset, width)) return 0;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      value = (value << 8) | std::to_integer<std::uint64_t>(bytes_[static_cast<std::size_t>(offset) + i]);
    }
    return value;
  }

  std::span<const std::byte> bytes_;
};

}  // namespace tavro
