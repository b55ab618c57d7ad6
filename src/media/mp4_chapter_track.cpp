#include "media/mp4_chapter_track.h"

#include <algorithm>
#include <optional>

#include "media/byte_cursor.h"
#include "media/mp4_box.h"
#include "media/mp4_sample_table.h"
#include "media/text_decode.h"

namespace tavro::media {
namespace {

constexpr std::uint32_t kMinTitleSample = 2;
constexpr std::uint32_t kMaxTitleSample = 4095;

std::vector<std::uint32_t> chapter_track_ids(std::span<const std::byte> moov, BoxRange whole) {
  std::vector<std::uint32_t> ids;
  BoxWalk traks(moov, whole);
  while (auto trak = traks.next()) {
    if (trak->type != fourcc("trak")) continue;
    const auto tref = find_box(moov, {trak->payload, trak->end}, fourcc("tref"));
    if (!tref) continue;
    const auto chap = find_box(moov, *tref, fourcc("chap"));
    if (!chap) continue;
    ByteCursor cursor = ByteCursor(moov).at(chap->start);
    cursor = ByteCursor(cursor.rest().first(std::min<std::uint64_t>(cursor.remaining(), chap->end - chap->start)));
    std::uint32_t id = 0;
    while (cursor.read_u32(id)) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

std::uint32_t track_id(std::span<const std::byte> moov, BoxRange trak) {
  const auto tkhd = find_box(moov, trak, fourcc("tkhd"));
  if (!tkhd) return 0;
  const ByteCursor payload = ByteCursor(moov).at(tkhd->start);
  return payload.u32_at(payload.u8_at(0) == 1 ? 20 : 12);
}

std::optional<SampleTableBoxes> sample_table_boxes(std::span<const std::byte> moov, BoxRange mdia) {
  const auto minf = find_box(moov, mdia, fourcc("minf"));
  if (!minf) return std::nullopt;
  const auto stbl = find_box(moov, *minf, fourcc("stbl"));
  if (!stbl) return std::nullopt;
  const auto stts = find_box(moov, *stbl, fourcc("stts"));
  const auto stsz = find_box(moov, *stbl, fourcc("stsz"));
  const auto stsc = find_box(moov, *stbl, fourcc("stsc"));
  auto offsets = find_box(moov, *stbl, fourcc("stco"));
  bool co64 = false;
  if (!offsets) {
    offsets = find_box(moov, *stbl, fourcc("co64"));
    co64 = true;
  }
  if (!stts || !stsz || !stsc || !offsets) return std::nullopt;
  return SampleTableBoxes{stts->start, stsz->start, stsc->start, offsets->start, co64};
}

std::string read_title(const InputFile& file, const TableSample& sample) {
  if (sample.size < kMinTitleSample || sample.size > kMaxTitleSample || !sample.offset_valid) return {};
  std::vector<std::byte> bytes(sample.size);
  if (!file.read_exact(sample.offset, bytes)) return {};
  return chapter_sample_title(bytes);
}

std::vector<ProbedChapter> track_chapters(std::span<const std::byte> moov, BoxRange trak, const InputFile& file) {
  const auto mdia = find_box(moov, trak, fourcc("mdia"));
  if (!mdia) return {};
  const auto mdhd = find_box(moov, *mdia, fourcc("mdhd"));
  if (!mdhd) return {};
  const ByteCursor header = ByteCursor(moov).at(mdhd->start);
  const bool v1 = header.u8_at(0) == 1;
  if (mdhd->start + (v1 ? 24 : 16) > moov.size()) return {};
  const std::uint32_t timescale = header.u32_at(v1 ? 20 : 12);
  if (timescale == 0) return {};
  const auto boxes = sample_table_boxes(moov, *mdia);
  if (!boxes) return {};
  std::vector<ProbedChapter> chapters;
  for (const TableSample& sample : lay_out_samples(moov, *boxes)) {
    chapters.emplace_back(static_cast<double>(sample.start_ticks) / timescale, read_title(file, sample));
  }
  return chapters;
}

}  // namespace

std::string chapter_sample_title(std::span<const std::byte> sample) {
  const ByteCursor cursor(sample);
  if (sample.size() < 2) return {};
  const std::size_t length = std::min<std::size_t>(cursor.u16_at(0), sample.size() - 2);
  if (length > 1 && cursor.u8_at(2) == 0xFE && cursor.u8_at(3) == 0xFF) {
    return std::string(trim_white_space(decode_utf16_lossy(sample.subspan(4, length - 2), true)));
  }
  return utf8_trimmed(sample.subspan(2, length));
}

std::vector<ProbedChapter> read_chapter_track(std::span<const std::byte> moov, const InputFile& file) {
  const BoxRange whole{0, moov.size()};
  const std::vector<std::uint32_t> ids = chapter_track_ids(moov, whole);
  if (ids.empty()) return {};
  BoxWalk traks(moov, whole);
  while (auto trak = traks.next()) {
    if (trak->type != fourcc("trak")) continue;
    const BoxRange range{trak->payload, trak->end};
    if (!std::binary_search(ids.begin(), ids.end(), track_id(moov, range))) continue;
    auto chapters = track_chapters(moov, range, file);
    if (!chapters.empty()) return chapters;
  }
  return {};
}

}  // namespace tavro::media
