#include "media/mp4_moov_loader.h"

#include <algorithm>

#include "base/byte_cursor.h"
#include "media/mp4_box.h"
#include "media/mp4_chapter_track.h"
#include "media/mp4_sample_table.h"
#include "media/sparse_fetch.h"

namespace tavro::media {

namespace {

// Deeper nesting than any real file has is loaded whole.
constexpr int kMaxDepth = 24;
// Header fields are read at fixed offsets (up to 32 bytes into the payload)
// even when a lying box is shorter.
constexpr std::uint64_t kHeaderFieldReach = 32;
// 16 bytes cover a 64-bit box header, or an 8-byte header and the first
// payload fields (version, flags, an entry count).
constexpr std::uint64_t kHeadBytes = 16;
// Each read goes on this far, so that runs of small boxes cost one read.
constexpr std::size_t kReadAhead = 4 * 1024;

// Which box a child list belongs to.
enum class Place { kMoov, kTrak, kMdia, kMinf, kUdta };

class Loader {
 public:
  Loader(const InputFile& file, std::uint64_t base, std::span<std::byte> image, bool want_picture)
      : fetch_(file, base, image, kReadAhead), image_(image), want_picture_(want_picture) {}

  bool ok() const { return fetch_.ok(); }
  const ByteRanges& loaded() const { return fetch_.loaded(); }

  void load(std::uint64_t from, std::uint64_t to) { fetch_.need(from, to); }

  // Walks the boxes of a range as the reader does, fetching each header
  // before the walk reads it; `take` decides what else of a box is fetched.
  template <typename Take>
  void walk(BoxRange range, Take take) {
    BoxWalk walk(image_, range);
    while (ok()) {
      const std::uint64_t at = walk.position();
      load(at, at + kHeadBytes);
      const auto box = walk.next();
      if (!box) return;
      take(*box);
    }
  }

  void container(BoxRange range, Place place, int depth) {
    walk(range, [&](const BoxEntry& box) { child(box, place, depth); });
  }

  // Only the boxes the reader parses are fetched beyond their headers; the
  // reader never looks into the payload of any other box (padding, edit
  // lists, handlers, sample descriptions...).
  void child(const BoxEntry& box, Place place, int depth) {
    const BoxRange payload{box.payload, box.end};
    if (depth >= kMaxDepth) {
      load(box.payload, box.end);
      return;
    }
    switch (box.type) {
      case fourcc("trak"):
        if (place == Place::kMoov) container(payload, Place::kTrak, depth + 1);
        return;
      case fourcc("mdia"):
        if (place == Place::kTrak) container(payload, Place::kMdia, depth + 1);
        return;
      case fourcc("minf"):
        if (place == Place::kMdia) container(payload, Place::kMinf, depth + 1);
        return;
      case fourcc("stbl"):
        // Sample tables: headers only, until a chapter reference asks for one.
        if (place == Place::kMinf) walk(payload, [](const BoxEntry&) {});
        return;
      case fourcc("udta"):
        if (place == Place::kMoov) container(payload, Place::kUdta, depth + 1);
        return;
      case fourcc("meta"):
        if (place == Place::kUdta) meta(payload, depth + 1);
        return;
      case fourcc("tref"):
      case fourcc("chpl"):
        load(box.payload, box.end);
        return;
      case fourcc("mvhd"):
      case fourcc("tkhd"):
      case fourcc("mdhd"):
        load(box.payload, box.end + kHeaderFieldReach);
        return;
      default:
        return;
    }
  }

  // A "meta" may or may not carry version and flags: its children are
  // looked for after them first, and from its start only when the reader
  // will look there too.
  void meta(BoxRange payload, int depth) {
    const auto take = [&](const BoxEntry& box) {
      if (box.type == fourcc("ilst")) item_list({box.payload, box.end}, depth + 1);
    };
    const BoxRange after_flags{payload.start + 4, payload.end};
    walk(after_flags, take);
    const std::span<const std::byte> image(image_);
    if (find_box(image, after_flags, fourcc("ilst")) || find_box(image, after_flags, fourcc("hdlr"))) return;
    walk(payload, take);
  }

  // Items whole, except the picture bytes of cover items when no picture is
  // wanted: whether a cover is there follows from the size of its "data"
  // box alone.
  void item_list(BoxRange range, int depth) {
    walk(range, [&](const BoxEntry& item) {
      if (item.type != fourcc("covr") || want_picture_ || depth >= kMaxDepth) {
        load(item.payload, item.end);
        return;
      }
      walk({item.payload, item.end}, [&](const BoxEntry& inner) {
        if (inner.type != fourcc("data")) load(inner.payload, inner.end);
      });
    });
  }

  // The sample tables of chapter tracks, whole, and as far as their stated
  // entry counts reach: entries beyond a box are read from what follows it.
  void chapter_tables() {
    const std::span<const std::byte> image(image_);
    for (const BoxRange stbl : referenced_sample_tables(image)) {
      load(stbl.start, stbl.end);
      const auto boxes = sample_table_boxes(image, stbl);
      if (!boxes) continue;
      const ByteCursor all(image);
      const auto reach = [&](std::uint64_t start, std::uint64_t fixed, std::uint64_t count, std::uint64_t entry) {
        load(start, start + fixed + count * entry);
      };
      reach(boxes->stts, 8, all.u32_at(boxes->stts + 4), 8);
      const std::uint64_t samples = std::min(all.u32_at(boxes->stsz + 8), kMaxTableSamples);
      reach(boxes->stsz, 12, all.u32_at(boxes->stsz + 4) == 0 ? samples : 0, 4);
      reach(boxes->stsc, 8, all.u32_at(boxes->stsc + 4), 12);
      reach(boxes->chunk_offsets, 8, all.u32_at(boxes->chunk_offsets + 4), boxes->co64 ? 8 : 4);
    }
  }

 private:
  SparseFetch fetch_;
  std::span<std::byte> image_;
  bool want_picture_;
};

}  // namespace

std::optional<ScratchImage> load_moov_payload(const InputFile& file, std::uint64_t offset, std::uint64_t size,
                                           bool want_picture, ReadPlan how) {
  ScratchImage image(static_cast<std::size_t>(size));
  if (!image.valid()) return std::nullopt;
  Loader loader(file, offset, image.bytes(), want_picture);
  if (how == ReadPlan::kWhole) {
    loader.load(0, size);
  } else {
    loader.container({0, size}, Place::kMoov, 0);
    loader.chapter_tables();
  }
  // After a failed read the image is given back without its written ranges,
  // which makes it be released rather than cleared.
  if (!loader.ok()) return std::nullopt;
  image.set_written(loader.loaded());
  return image;
}

}  // namespace tavro::media
