// StreamCursor: a bounded big-endian reader over a byte span. Every read
// either succeeds whole and advances, or fails and leaves the position where
// it was; nothing is ever read past the end.
// Not thread-safe; the bytes must outlive the cursor and every span it returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tavro::sabp {

class StreamCursor {
 public:
  explicit StreamCursor(std::span<const std::uint8_t> bytes, std::size_t position = 0)
      : bytes_(bytes), position_(position <= bytes.size() ? position : bytes.size()) {}

  std::size_t position() const { return position_; }
  std::size_t remaining() const { return bytes_.size() - position_; }

  std::optional<std::uint8_t> peek_u8() const {
    if (remaining() < 1) return std::nullopt;
    return bytes_[position_];
  }
  std::optional<std::uint8_t> read_u8() { return narrow<std::uint8_t>(read_be(1)); }
  std::optional<std::uint16_t> read_u16() { return narrow<std::uint16_t>(read_be(2)); }
  std::optional<std::uint32_t> read_u32() { return narrow<std::uint32_t>(read_be(4)); }
  std::optional<std::uint64_t> read_u64() { return read_be(8); }

  // The next n bytes as a view into the underlying span. The length is
  // compared with the bytes left before anything is touched, so a declared
  // length of any size costs nothing when it lies.
  std::optional<std::span<const std::uint8_t>> take(std::uint64_t n) {
    if (n > remaining()) return std::nullopt;
    auto out = bytes_.subspan(position_, static_cast<std::size_t>(n));
    position_ += static_cast<std::size_t>(n);
    return out;
  }

 private:
  std::optional<std::uint64_t> read_be(std::size_t width) {
    if (remaining() < width) return std::nullopt;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) v = (v << 8) | bytes_[position_ + i];
    position_ += width;
    return v;
  }
  template <class T>
  static std::optional<T> narrow(std::optional<std::uint64_t> v) {
    if (!v) return std::nullopt;
    return static_cast<T>(*v);
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_;
};

}  // namespace tavro::sabp
