/*
 * Finds the tracks named by any trak's tref/chap box and turns the samples of the first such track
 * that yields chapters into chapters. chapter_track_ids gathers the named ids, and
 * for_each_chapter_trak matches them against each trak's tkhd id in file order. track_chapters
 * lays out the sample table and divides each sample's start tick by the mdhd timescale to get the
 * start. It reads each title from the file. referenced_sample_tables visits every named track's
 * stbl, while read_chapter_track stops at the first track that gives a non-empty list.
 */
#include "media/mp4_chapter_track.h"

#include <algorithm>

#include "base/byte_cursor.h"
#include "media/text_decode.h"

namespace tavro::media {
namespace {

// Below 2 bytes a sample cannot hold its 16-bit length; outside these bounds no read is made and
// the title stays empty.
constexpr std::uint32_t kMinTitleSample = 2;
constexpr std::uint32_t kMaxTitleSample = 4095;
// Back-to-back title samples are read together up to this many bytes.
constexpr std::uint64_t kMaxTitleRun = 1 << 20;

// Each chap payload is a list of 32-bit track ids; the ids of all traks are merged into one list.
std::vector<std::uint32_t> chapter_track_ids(std::span<const std::byte> moov) {
  std::vector<std::uint32_t> ids;
  BoxWalk traks(moov, 0, moov.size());
  while (auto trak = traks.next()) {
    if (trak->type != fourcc("trak")) continue;
    const auto tref = find_box(moov, {trak->payload, trak->end}, fourcc("tref"));
    if (!tref) continue;
    const auto chap = find_box(moov, *tref, fourcc("chap"));
    if (!chap) continue;
    ByteCursor ids_cursor(moov.subspan(chap->start, chap->end - chap->start));
    std::uint32_t id = 0;
    while (ids_cursor.read_u32(id)) ids.push_back(id);
  }
  // Sorted and deduplicated so the binary_search in for_each_chapter_trak works and a track named
  // twice is visited once.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// Version 1 of tkhd widens the two time fields to 64 bits, so the id moves from offset 12 (4 + 4 +
// 4) to 20 (4 + 8 + 8); with no tkhd the result is 0.
std::uint32_t track_id(std::span<const std::byte> moov, BoxRange trak) {
  const auto tkhd = find_box(moov, trak, fourcc("tkhd"));
  if (!tkhd) return 0;
  const ByteCursor payload = ByteCursor(moov).at(tkhd->start);
  return payload.u32_at(payload.u8_at(0) == 1 ? 20 : 12);
}

// Calls `fn(trak range)` for every trak that a chap reference names.
template <typename Fn>
void for_each_chapter_trak(std::span<const std::byte> moov, Fn fn) {
  const std::vector<std::uint32_t> ids = chapter_track_ids(moov);
  if (ids.empty()) return;
  BoxWalk traks(moov, 0, moov.size());
  while (auto trak = traks.next()) {
    if (trak->type != fourcc("trak")) continue;
    const BoxRange range{trak->payload, trak->end};
    if (!std::binary_search(ids.begin(), ids.end(), track_id(moov, range))) continue;
    // A true return from `fn` ends the walk; false goes on to the next matching trak.
    if (fn(range)) return;
  }
}

// Nothing when either minf or stbl is missing.
std::optional<BoxRange> stbl_of(std::span<const std::byte> moov, BoxRange mdia) {
  const auto minf = find_box(moov, mdia, fourcc("minf"));
  if (!minf) return std::nullopt;
  return find_box(moov, *minf, fourcc("stbl"));
}

// The samples of one track never share bytes, so sizes that add up to more
// than the whole file mean a damaged table (a fixed sample size of 4 GiB in
// an 11 KB file, say); no chapter is taken from it.
bool samples_fit_in(const std::vector<TableSample>& samples, std::uint64_t file_length) {
  std::uint64_t total = 0;
  for (const TableSample& s : samples) {
    total += s.size;  // at most 100,000 sizes of 32 bits: never wraps
    if (total > file_length) return false;
  }
  return true;
}

// offset_valid is cleared once an offset sum would wrap, so such samples and those after them in
// the chunk are never read.
bool readable_title(const TableSample& s) {
  return s.offset_valid && s.size >= kMinTitleSample && s.size <= kMaxTitleSample;
}

// Titles of all samples; runs of back-to-back samples cost one read. A run
// that cannot be read whole falls back to one read per sample, so that one
// bad sample never blanks its neighbours.
std::vector<std::string> read_titles(const InputFile& file, const std::vector<TableSample>& samples) {
  // Titles start empty and stay so for unreadable samples, which still become chapters.
  std::vector<std::string> titles(samples.size());
  std::vector<std::byte> buffer;
  std::size_t i = 0;
  while (i < samples.size()) {
    if (!readable_title(samples[i])) {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    std::uint64_t run = samples[i].size;
    // Samples at 100 (10 bytes), 110 (20) and 140 (5) give one 30-byte run from 100; the gap
    // before 140 starts a new run.
    while (j < samples.size() && readable_title(samples[j]) &&
           samples[j].offset == samples[j - 1].offset + samples[j - 1].size && run + samples[j].size <= kMaxTitleRun) {
      run += samples[j].size;
      ++j;
    }
    // A run that the file cannot hold is not allocated for.
    const bool fits = samples[i].offset <= file.length() && run <= file.length() - samples[i].offset;
    if (fits) buffer.resize(run);
    if (fits && file.read_exact(samples[i].offset, buffer)) {
      std::size_t at = 0;
      for (std::size_t k = i; k < j; ++k) {
        // Each sample's title comes from its slice of the shared buffer, `at` bytes in.
        titles[k] = chapter_sample_title(std::span(buffer).subspan(at, samples[k].size));
        at += samples[k].size;
      }
    } else {
      // Each sample is read alone; a failed read leaves only that title empty.
      for (std::size_t k = i; k < j; ++k) {
        buffer.resize(samples[k].size);
        if (file.read_exact(samples[k].offset, buffer)) titles[k] = chapter_sample_title(buffer);
      }
    }
    i = j;
  }
  return titles;
}

std::vector<ProbedChapter> track_chapters(std::span<const std::byte> moov, BoxRange trak, const InputFile& file) {
  const auto mdia = find_box(moov, trak, fourcc("mdia"));
  if (!mdia) return {};
  const auto mdhd = find_box(moov, *mdia, fourcc("mdhd"));
  if (!mdhd) return {};
  const ByteCursor header = ByteCursor(moov).at(mdhd->start);
  const bool v1 = header.u8_at(0) == 1;
  // The timescale is a 32-bit field at offset 12 (or 20), so 16 (or 24) bytes must lie inside
  // moov.
  if (mdhd->start + (v1 ? 24 : 16) > moov.size()) return {};
  const std::uint32_t timescale = header.u32_at(v1 ? 20 : 12);
  if (timescale == 0) return {};
  const auto stbl = stbl_of(moov, *mdia);
  if (!stbl) return {};
  const auto boxes = sample_table_boxes(moov, *stbl);
  if (!boxes) return {};
  std::vector<TableSample> samples = lay_out_samples(moov, *boxes);
  if (!samples_fit_in(samples, file.length())) return {};
  // The fit check already ran on every laid-out sample; only the kept ones are read.
  if (samples.size() > kMaxFileChapters) samples.resize(kMaxFileChapters);
  std::vector<std::string> titles = read_titles(file, samples);
  std::vector<ProbedChapter> chapters;
  chapters.reserve(samples.size());
  for (std::size_t k = 0; k < samples.size(); ++k) {
    // 90,000 ticks at a timescale of 1,000 give a start of 90 s.
    chapters.emplace_back(static_cast<double>(samples[k].start_ticks) / timescale, std::move(titles[k]));
  }
  return chapters;
}

}  // namespace

// The co64 flag tells lay_out_samples to read 8-byte chunk offsets instead of 4-byte ones.
std::optional<SampleTableBoxes> sample_table_boxes(std::span<const std::byte> moov, BoxRange stbl) {
  const auto stts = find_box(moov, stbl, fourcc("stts"));
  const auto stsz = find_box(moov, stbl, fourcc("stsz"));
  const auto stsc = find_box(moov, stbl, fourcc("stsc"));
  auto offsets = find_box(moov, stbl, fourcc("stco"));
  bool co64 = false;
  if (!offsets) {
    offsets = find_box(moov, stbl, fourcc("co64"));
    co64 = true;
  }
  if (!stts || !stsz || !stsc || !offsets) return std::nullopt;
  return SampleTableBoxes{stts->start, stsz->start, stsc->start, offsets->start, co64};
}

std::vector<BoxRange> referenced_sample_tables(std::span<const std::byte> moov) {
  std::vector<BoxRange> out;
  // Returns false so every referenced trak is visited; one without mdia or stbl adds nothing.
  for_each_chapter_trak(moov, [&](BoxRange trak) {
    if (const auto mdia = find_box(moov, trak, fourcc("mdia"))) {
      if (const auto stbl = stbl_of(moov, *mdia)) out.push_back(*stbl);
    }
    return false;
  });
  return out;
}

std::string chapter_sample_title(std::span<const std::byte> sample) {
  const ByteCursor cursor(sample);
  if (sample.size() < 2) return {};
  // The stated length is capped by the bytes after the prefix: a length of 10 in a 6-byte sample
  // becomes 4.
  const std::size_t length = std::min<std::size_t>(cursor.u16_at(0), sample.size() - 2);
  // A length above 1 ensures at least 4 bytes, so both mark bytes exist; the mark counts in the
  // length, hence `length - 2` text bytes.
  if (length > 1 && cursor.u8_at(2) == 0xFE && cursor.u8_at(3) == 0xFF) {
    return std::string(trim_white_space(decode_utf16_lossy(sample.subspan(4, length - 2), true)));
  }
  return utf8_trimmed(sample.subspan(2, length));
}

std::vector<ProbedChapter> read_chapter_track(std::span<const std::byte> moov, const InputFile& file) {
  std::vector<ProbedChapter> chapters;
  for_each_chapter_trak(moov, [&](BoxRange trak) {
    // Each track's result replaces the last, so an empty result is returned when no track yields
    // chapters.
    chapters = track_chapters(moov, trak, file);
    return !chapters.empty();
  });
  return chapters;
}

}  // namespace tavro::media
