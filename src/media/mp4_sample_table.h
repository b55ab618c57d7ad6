// The sample table of one MP4 track ("stts", "stsz", "stsc" and "stco" or
// "co64"), laid out into samples with their start time, file offset and size.
//
// Entry counts come from the file and may be absurd, so the walk never loops
// over a stated count: it stops at the sample count (itself capped), skips
// runs of chunks that hold no samples in one step, and treats entries that
// lie beyond the moov data as 0 without visiting them one by one.
//
// Pure functions over the moov data; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tavro::media {

// Chapter tracks with more samples than this are cut there.
inline constexpr std::uint32_t kMaxTableSamples = 100'000;

// Payload starts, in the moov data, of the four boxes of one sample table.
struct SampleTableBoxes {
  std::uint64_t stts = 0;
  std::uint64_t stsz = 0;
  std::uint64_t stsc = 0;
  std::uint64_t chunk_offsets = 0;
  bool co64 = false;  // 64-bit chunk offsets
};

struct TableSample {
  std::uint64_t start_ticks = 0;  // sum of the durations of all earlier samples
  std::uint64_t offset = 0;  // in the file
  std::uint32_t size = 0;
  bool offset_valid = true;  // false when the offset would pass 2^64
};

// The samples in decoding order, as far as the chunks place them.
std::vector<TableSample> lay_out_samples(std::span<const std::byte> moov, const SampleTableBoxes& boxes);

}  // namespace tavro::media
