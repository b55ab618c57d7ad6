// The MPEG audio Layer III frame header (ISO/IEC 11172-3 and 13818-3, with
// the MPEG-2.5 extension): finding the first one in a buffer and reading
// its sample rate, bit rate, samples per frame and side-information length.
// Pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tavro::media {

struct MpegFrame {
  std::size_t offset = 0;  // of the header in the searched buffer
  std::uint32_t sample_rate = 0;  // Hz
  std::uint32_t kbps = 0;
  std::uint32_t samples_per_frame = 0;
  std::uint32_t side_info = 0;  // bytes of side information after the header
};

// The first Layer III header (not free format, no reserved fields) whose
// four bytes lie inside the buffer.
std::optional<MpegFrame> find_mpeg_frame(std::span<const std::byte> buffer);

}  // namespace tavro::media
