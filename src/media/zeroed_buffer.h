// ZeroedBuffer: an owned, zero-filled byte buffer whose pages cost no memory
// until they are written. Readers lay a file region out whole in one and
// fetch only the parts they will look at. One owner; not shared.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>

namespace tavro::media {

class ZeroedBuffer {
 public:
  // calloc hands out fresh zero pages for large sizes without writing them.
  explicit ZeroedBuffer(std::size_t size)
      : data_(static_cast<std::byte*>(std::calloc(size == 0 ? 1 : size, 1))), size_(size) {}

  bool valid() const { return data_ != nullptr; }
  std::span<std::byte> bytes() { return {data_.get(), size_}; }
  std::span<const std::byte> bytes() const { return {data_.get(), size_}; }

 private:
  struct Free {
    void operator()(std::byte* p) const { std::free(p); }
  };
  std::unique_ptr<std::byte[], Free> data_;
  std::size_t size_ = 0;
};

}  // namespace tavro::media
