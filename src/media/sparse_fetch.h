// SparseFetch: fills chosen ranges of a file region's in-memory image,
// reading each missing range with some read-ahead so that a walk over many
// small boxes or frames costs few system calls, while large regions that
// are never asked for (sample tables, picture bytes) are never read.
//
// The image must outlive the fetcher. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "media/input_file.h"

namespace tavro::media {

class SparseFetch {
 public:
  // `image[i]` holds the file's byte at `base + i`.
  SparseFetch(const InputFile& file, std::uint64_t base, std::span<std::byte> image, std::size_t read_ahead)
      : file_(file), base_(base), image_(image), read_ahead_(read_ahead) {}

  // Makes [from, to) of the image (clamped to its size) hold the file's
  // bytes. False once any read has failed.
  bool need(std::uint64_t from, std::uint64_t to);

  bool ok() const { return ok_; }

  // The ranges of the image filled so far: sorted, disjoint.
  const std::vector<std::pair<std::uint64_t, std::uint64_t>>& loaded() const { return loaded_; }

 private:
  // Reads [from, to) and records it as loaded.
  void fetch(std::uint64_t from, std::uint64_t to);

  const InputFile& file_;
  std::uint64_t base_;
  std::span<std::byte> image_;
  std::size_t read_ahead_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> loaded_;  // sorted, disjoint, not touching
  bool ok_ = true;
};

}  // namespace tavro::media
