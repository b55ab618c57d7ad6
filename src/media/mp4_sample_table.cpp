#include "media/mp4_sample_table.h"

#include <algorithm>
#include <limits>

#include "base/byte_cursor.h"

namespace tavro::media {
namespace {

// Durations of the first `wanted` samples from "stts".
std::vector<std::uint32_t> sample_durations(const ByteCursor& stts, std::uint32_t wanted) {
  std::vector<std::uint32_t> out;
  const std::uint32_t entries = stts.u32_at(4);
  for (std::uint64_t j = 0; j < entries && out.size() < wanted; ++j) {
    const std::uint64_t at = 8 + 8 * j;
    // Entries beyond the moov data read as zero counts: nothing more to add.
    if (!stts.fits(at, 4)) break;
    const std::uint32_t count = std::min(stts.u32_at(at), kMaxTableSamples);
    const std::uint32_t delta = stts.u32_at(at + 4);
    const std::size_t add = std::min<std::size_t>(count, wanted - out.size());
    out.insert(out.end(), add, delta);
  }
  return out;
}

// Samples per chunk as a step function of the chunk number: from `first`
// on, until the next step, each chunk holds `per_chunk` samples.
struct ChunkRun {
  std::uint64_t first = 0;
  std::uint32_t per_chunk = 0;
};

// A chunk's count is that of the last table entry (in table order) whose
// first chunk is at most the chunk's number, or 1 when there is none.
std::vector<ChunkRun> chunk_runs(const ByteCursor& stsc) {
  const std::uint32_t entries = stsc.u32_at(4);
  struct Entry {
    std::uint32_t first;
    std::uint32_t per_chunk;
    std::uint64_t index;
  };
  std::vector<Entry> table;
  std::uint64_t j = 0;
  for (; j < entries; ++j) {
    const std::uint64_t at = 8 + 12 * j;
    if (!stsc.fits(at, 4)) break;
    table.push_back({stsc.u32_at(at), stsc.u32_at(at + 4), j});
  }
  if (j < entries) {
    // The table's last entry lies beyond the data and reads as (0, 0): it
    // covers every chunk with zero samples.
    return {{0, 0}};
  }
  std::stable_sort(table.begin(), table.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
  std::vector<ChunkRun> runs{{0, 1}};
  const Entry* best = nullptr;
  for (std::size_t k = 0; k < table.size();) {
    const std::uint32_t first = table[k].first;
    for (; k < table.size() && table[k].first == first; ++k) {
      if (best == nullptr || table[k].index > best->index) best = &table[k];
    }
    if (runs.back().first == first) {
      runs.back().per_chunk = best->per_chunk;
    } else {
      runs.push_back({first, best->per_chunk});
    }
  }
  return runs;
}

}  // namespace

std::vector<TableSample> lay_out_samples(std::span<const std::byte> moov, const SampleTableBoxes& boxes) {
  const ByteCursor data(moov);
  const ByteCursor stsz = data.at(boxes.stsz);
  const std::uint32_t default_size = stsz.u32_at(4);
  const std::uint32_t sample_count = std::min(stsz.u32_at(8), kMaxTableSamples);
  if (sample_count == 0) return {};

  const std::vector<std::uint32_t> durations = sample_durations(data.at(boxes.stts), sample_count);
  const std::vector<ChunkRun> runs = chunk_runs(data.at(boxes.stsc));
  const ByteCursor offsets = data.at(boxes.chunk_offsets);
  const std::uint64_t chunk_count = offsets.u32_at(4);

  std::vector<TableSample> out;
  std::uint64_t ticks = 0;
  for (std::size_t r = 0; r < runs.size() && out.size() < sample_count; ++r) {
    const std::uint64_t run_end = r + 1 < runs.size() ? runs[r + 1].first : std::numeric_limits<std::uint64_t>::max();
    if (runs[r].per_chunk == 0) continue;  // a whole run of empty chunks
    // Chunks are numbered from 1.
    const std::uint64_t from = std::max<std::uint64_t>(runs[r].first, 1);
    const std::uint64_t to = std::min(run_end - 1, chunk_count);
    for (std::uint64_t chunk = from; chunk <= to && out.size() < sample_count; ++chunk) {
      std::uint64_t offset = boxes.co64 ? offsets.u64_at(8 + 8 * (chunk - 1)) : offsets.u32_at(8 + 4 * (chunk - 1));
      bool valid = true;
      for (std::uint32_t s = 0; s < runs[r].per_chunk && out.size() < sample_count; ++s) {
        const std::size_t i = out.size();
        const std::uint32_t size = default_size != 0 ? default_size : stsz.u32_at(12 + 4 * std::uint64_t(i));
        out.push_back({ticks, offset, size, valid});
        ticks += i < durations.size() ? durations[i] : 0;
        if (size > std::numeric_limits<std::uint64_t>::max() - offset) valid = false;
        offset += size;
      }
    }
  }
  return out;
}

}  // namespace tavro::media
