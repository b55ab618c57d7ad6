#include "media/zeroed_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <utility>

namespace tavro::media {
namespace {

// Very large buffers come straight from the kernel: fresh anonymous pages
// are zero and stay unbacked until written. Below this, clearing heap memory
// costs less than mapping and unmapping pages for every file.
constexpr std::size_t kMapFrom = 4 << 20;

}  // namespace

ZeroedBuffer::ZeroedBuffer(std::size_t size) : size_(size) {
  if (size >= kMapFrom) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      data_ = static_cast<std::byte*>(p);
      mapped_ = true;
    }
  } else {
    data_ = static_cast<std::byte*>(std::calloc(size == 0 ? 1 : size, 1));
  }
}

ZeroedBuffer::~ZeroedBuffer() { release(); }

ZeroedBuffer::ZeroedBuffer(ZeroedBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

ZeroedBuffer& ZeroedBuffer::operator=(ZeroedBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void ZeroedBuffer::release() {
  if (data_ == nullptr) return;
  if (mapped_) {
    ::munmap(data_, size_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
}

}  // namespace tavro::media
