// ScratchImage: a zero-filled byte image of a file region, for readers that
// lay a region out whole but fetch only parts of it (the moov box, the ID3
// tag body).
//
// Large images are lent from one mapping kept per thread: handing a
// mapping back to the kernel after every file costs far more than reading
// the file's few needed bytes, so the parts written are cleared instead and
// the mapping is kept. It is released once the bytes cleared in it add up
// to kMaxReuseBytes (so its resident pages stay bounded), when an image is
// given back without its written ranges, and when the thread ends.
//
// Thread rules: an image belongs to the thread that made it and must be
// destroyed there. Small images come from the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tavro::media {

using ByteRanges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;  // [from, to)

class ScratchImage {
 public:
  static constexpr std::size_t kMaxReuseBytes = 16 << 20;

  explicit ScratchImage(std::size_t size);
  ~ScratchImage();
  ScratchImage(ScratchImage&& other) noexcept;
  ScratchImage& operator=(ScratchImage&&) = delete;
  ScratchImage(const ScratchImage&) = delete;
  ScratchImage& operator=(const ScratchImage&) = delete;

  // False when the memory could not be had.
  bool valid() const { return data_ != nullptr; }
  std::span<std::byte> bytes() { return {data_, size_}; }
  std::span<const std::byte> bytes() const { return {data_, size_}; }

  // Every range written into the image; cleared again when it is given back.
  void set_written(ByteRanges ranges) { written_ = std::move(ranges); }

 private:
  enum class Source { kHeap, kThreadMapping, kOwnMapping };

  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  Source source_ = Source::kHeap;
  std::optional<ByteRanges> written_;
};

}  // namespace tavro::media
