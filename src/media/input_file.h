// InputFile: a read-only handle on one regular file, with positioned reads.
//
// Only regular files are opened: a FIFO or device named like an audio file
// would otherwise block the scan or stream without end. The open itself does
// not block on a FIFO.
//
// Thread rules: one handle belongs to one thread at a time; positioned reads
// keep no shared file offset. The handle closes its descriptor when destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "base/unique_fd.h"

namespace tavro::media {

class InputFile {
 public:
  // Nothing when the path cannot be opened for reading or is not a regular file.
  static std::optional<InputFile> open_regular(const std::filesystem::path& path);

  std::uint64_t length() const { return length_; }

  // Fills `out` whole from `offset`; false on any error or when the file ends first.
  bool read_exact(std::uint64_t offset, std::span<std::byte> out) const;

  // Reads up to out.size() bytes from `offset`; the count read (0 at the end),
  // or nothing on an error.
  std::optional<std::size_t> read_some(std::uint64_t offset, std::span<std::byte> out) const;

 private:
  InputFile(UniqueFd fd, std::uint64_t length) : fd_(std::move(fd)), length_(length) {}

  UniqueFd fd_;
  std::uint64_t length_ = 0;
};

}  // namespace tavro::media
