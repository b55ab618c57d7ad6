/*
 * Hands out zero-filled images from the heap, from one reusable mapping per thread, or from a
 * mapping of their own when the thread's one is already lent; the destructor undoes whichever was
 * used.
 */
#include "media/scratch_image.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace tavro::media {
namespace {

constexpr std::size_t kHeapBelow = 64 * 1024;
constexpr std::size_t kMappingStep = 1 << 20;

std::byte* map_zero_pages(std::size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : static_cast<std::byte*>(p);
}

// The mapping this thread lends out, one image at a time.
struct ThreadMapping {
  std::byte* data = nullptr;
  std::size_t capacity = 0;
  // Bytes zeroed by hand since the mapping was made; release() resets it.
  std::size_t cleared = 0;
  bool lent = false;

  void release() {
    if (data != nullptr) ::munmap(data, capacity);
    data = nullptr;
    capacity = 0;
    cleared = 0;
  }
  ~ThreadMapping() { release(); }
};

thread_local ThreadMapping t_mapping;

}  // namespace

ScratchImage::ScratchImage(std::size_t size) : size_(size) {
  if (size < kHeapBelow) {
    // A zero size still allocates one byte, so valid() reports only an allocation failure.
    data_ = static_cast<std::byte*>(std::calloc(size == 0 ? 1 : size, 1));
    source_ = Source::kHeap;
    return;
  }
  // A second image alive on this thread at the same time gets pages of its own, unmapped with it.
  if (t_mapping.lent) {
    data_ = map_zero_pages(size);
    source_ = Source::kOwnMapping;
    return;
  }
  if (t_mapping.capacity < size) {
    t_mapping.release();
    // Rounded up to whole MiB, so a 1.5 MiB image maps 2 MiB and later images up to that size
    // reuse it.
    const std::size_t capacity = (size + kMappingStep - 1) / kMappingStep * kMappingStep;
    t_mapping.data = map_zero_pages(capacity);
    // On failure data_ stays null, so the image is invalid and the mapping is not lent.
    if (t_mapping.data == nullptr) return;
    t_mapping.capacity = capacity;
  }
  t_mapping.lent = true;
  data_ = t_mapping.data;
  source_ = Source::kThreadMapping;
}

// Nulling other.data_ makes its destructor do nothing, so only the new image gives the memory
// back.
ScratchImage::ScratchImage(ScratchImage&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(other.size_), source_(other.source_),
      written_(std::move(other.written_)) {}

ScratchImage::~ScratchImage() {
  if (data_ == nullptr) return;
  switch (source_) {
    case Source::kHeap:
      std::free(data_);
      return;
    case Source::kOwnMapping:
      ::munmap(data_, size_);
      return;
    case Source::kThreadMapping:
      t_mapping.lent = false;
      // Without written ranges the dirty bytes are unknown, so the whole mapping goes back to the
      // kernel.
      if (!written_) {
        t_mapping.release();
        return;
      }
      for (const auto& [from, to] : *written_) {
        std::memset(data_ + from, 0, static_cast<std::size_t>(to - from));
        t_mapping.cleared += static_cast<std::size_t>(to - from);
      }
      if (t_mapping.cleared > kMaxReuseBytes) t_mapping.release();
      return;
  }
}

}  // namespace tavro::media
