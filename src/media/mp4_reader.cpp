#include "media/mp4_reader.h"

#include <array>
#include <limits>
#include <vector>

#include "base/byte_cursor.h"
#include "media/input_file.h"
#include "media/mp4_box.h"
#include "media/mp4_chapter_track.h"
#include "media/mp4_item_list.h"
#include "media/mp4_moov_loader.h"
#include "media/mp4_nero_chapters.h"

namespace tavro::media {
namespace {

struct MoovPlace {
  std::uint64_t payload = 0;  // file offset
  std::uint64_t size = 0;  // payload bytes
};

// Where the top-level "moov" box's payload lies, or nothing.
std::optional<MoovPlace> find_moov(const InputFile& file) {
  const std::uint64_t length = file.length();
  std::uint64_t pos = 0;
  while (length >= 8 && pos <= length - 8) {
    std::array<std::byte, 16> header{};
    if (!file.read_exact(pos, std::span(header).first(8))) return std::nullopt;
    const ByteCursor head(header);
    std::uint64_t size = head.u32_at(0);
    std::uint64_t header_size = 8;
    if (size == 0) {
      size = length - pos;
    } else if (size == 1) {
      if (!file.read_exact(pos + 8, std::span(header).subspan(8, 8))) return std::nullopt;
      size = head.u64_at(8);
      header_size = 16;
    }
    if (size < header_size) return std::nullopt;
    // A size that runs past the end of the file (or past 2^64) cannot be
    // skipped to a next box, and a moov that does cannot be read whole:
    // checked before anything is allocated.
    if (size > length - pos) return std::nullopt;
    if (head.u32_at(4) == fourcc("moov")) {
      if (size > kMaxMoovBytes) return std::nullopt;
      return MoovPlace{pos + header_size, size - header_size};
    }
    pos += size;
  }
  return std::nullopt;
}

double movie_duration(std::span<const std::byte> moov) {
  const auto mvhd = find_box(moov, {0, moov.size()}, fourcc("mvhd"));
  if (!mvhd) return 0;
  const ByteCursor payload = ByteCursor(moov).at(mvhd->start);
  std::uint64_t timescale = 0, duration = 0;
  bool unknown = false;
  if (payload.u8_at(0) == 1) {
    timescale = payload.u32_at(20);
    duration = payload.u64_at(24);
    unknown = duration == std::numeric_limits<std::uint64_t>::max();
  } else {
    timescale = payload.u32_at(12);
    duration = payload.u32_at(16);
    unknown = duration == std::numeric_limits<std::uint32_t>::max();
  }
  // Writers that do not know the length store all ones.
  if (timescale == 0 || unknown) return 0;
  return static_cast<double>(duration) / static_cast<double>(timescale);
}

ProbeOutput read_moov(std::span<const std::byte> moov, const InputFile& file, bool want_picture) {
  ProbeOutput out;
  Probed& probed = out.probed;
  probed.dur = movie_duration(moov);
  probed.chapters = read_chapter_track(moov, file);
  const auto udta = find_box(moov, {0, moov.size()}, fourcc("udta"));
  if (!udta) return out;
  if (probed.chapters.empty()) {
    if (const auto chpl = find_box(moov, *udta, fourcc("chpl"))) {
      probed.chapters = read_nero_chapters(moov.subspan(chpl->start, chpl->end - chpl->start));
    }
  }
  const auto meta = find_box(moov, *udta, fourcc("meta"));
  if (!meta) return out;
  if (const auto ilst = find_item_list(moov, *meta)) {
    apply_item_list(moov, *ilst, want_picture, probed, out.picture);
  }
  return out;
}

}  // namespace

std::optional<ProbeOutput> probe_mp4(const std::filesystem::path& path, bool want_picture, ReadPlan how) {
  try {
    const auto file = InputFile::open_regular(path);
    if (!file) return std::nullopt;
    const auto place = find_moov(*file);
    if (!place) return std::nullopt;
    const auto moov = load_moov_payload(*file, place->payload, place->size, want_picture, how);
    if (!moov) return std::nullopt;
    return read_moov(moov->bytes(), *file, want_picture);
  } catch (...) {
    // Out of memory on a hostile file is a damaged file, not a crash.
    return std::nullopt;
  }
}

}  // namespace tavro::media
