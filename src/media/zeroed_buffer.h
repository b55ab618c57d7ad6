// ZeroedBuffer: an owned, zero-filled byte buffer whose pages cost no memory
// until they are written. Readers lay a file region out whole in one and
// fetch only the parts they will look at. One owner; not shared.
#pragma once

#include <cstddef>
#include <span>

namespace tavro::media {

class ZeroedBuffer {
 public:
  explicit ZeroedBuffer(std::size_t size);
  ~ZeroedBuffer();
  ZeroedBuffer(ZeroedBuffer&& other) noexcept;
  ZeroedBuffer& operator=(ZeroedBuffer&& other) noexcept;
  ZeroedBuffer(const ZeroedBuffer&) = delete;
  ZeroedBuffer& operator=(const ZeroedBuffer&) = delete;

  // False when the memory could not be had.
  bool valid() const { return data_ != nullptr; }
  std::span<std::byte> bytes() { return {data_, size_}; }
  std::span<const std::byte> bytes() const { return {data_, size_}; }

 private:
  void release();

  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
};

}  // namespace tavro::media
