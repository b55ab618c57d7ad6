/*
 * Reads iTunes-style tag items from an ilst in the moov image into Probed fields and an optional
 * picture. apply_item_list walks the items in order, and each item's data box supplies a type code
 * and the value bytes. The item type picks the field, so a later item of the same type overwrites
 * an earlier one. Freeform items are routed by their upper-cased name through series_field, and
 * movement indexes become decimal text.
 */
#include "media/mp4_item_list.h"

#include <string_view>

#include "base/byte_cursor.h"
#include "media/picture_mime.h"
#include "media/series_tags.h"
#include "media/text_decode.h"

namespace tavro::media {
namespace {

constexpr std::uint32_t kDataTypeImplicit = 0;
constexpr std::uint32_t kDataTypeBeInteger = 21;
constexpr std::uint32_t kDataTypePng = 14;

// The value bytes point into the moov image.
struct ItemValue {
  std::uint32_t data_type = 0;
  std::span<const std::byte> bytes;
};

// A reversed range or one past the end of moov gives an empty span instead of an out-of-range
// subspan.
std::span<const std::byte> slice(std::span<const std::byte> moov, BoxRange range) {
  if (range.start > range.end || range.end > moov.size()) return {};
  return moov.subspan(range.start, range.end - range.start);
}

std::optional<ItemValue> item_value(std::span<const std::byte> moov, BoxRange item) {
  const auto data = find_box(moov, item, fourcc("data"));
  if (!data) return std::nullopt;
  const auto payload = slice(moov, *data);
  if (payload.size() < 8) return std::nullopt;
  // Byte 0 is the version, bytes 1–3 the type code; the value starts after 8 bytes, and a shorter
  // payload makes the item be ignored.
  return ItemValue{ByteCursor(payload).u24_at(1), payload.subspan(8)};
}

// A movement index stored as a big-endian integer of any width; only its low
// 64 bits count.
void apply_movement_index(const ItemValue& value, Probed& probed) {
  // Any other type code is taken as text.
  if (value.data_type != kDataTypeImplicit && value.data_type != kDataTypeBeInteger) {
    probed.spart = box_text(value.bytes);
    return;
  }
  std::uint64_t number = 0;
  // Each byte shifts the total left by 8: bytes 01 02 give 258, and bytes beyond the last eight
  // push the high ones out.
  for (std::byte b : value.bytes) number = (number << 8) | std::to_integer<std::uint64_t>(b);
  // A zero index leaves any earlier spart in place.
  if (number != 0) probed.spart = std::to_string(number);
}

}  // namespace

std::string box_text(std::span<const std::byte> value) { return utf8_trimmed(value); }

std::string box_name_key(std::span<const std::byte> name_payload) {
  // The first 4 bytes are version and flags; a shorter payload gives an empty key.
  if (name_payload.size() < 4) return {};
  return unicode_upper(box_text(name_payload.subspan(4)));
}

std::optional<BoxRange> find_item_list(std::span<const std::byte> moov, BoxRange meta) {
  const BoxRange after_flags{meta.start + 4, meta.end};
  if (auto ilst = find_box(moov, after_flags, fourcc("ilst"))) return ilst;
  // A full "meta" with a handler but no list has none; without a handler the
  // box may have been written without version and flags.
  if (find_box(moov, after_flags, fourcc("hdlr"))) return std::nullopt;
  // Falls back to searching from the start of the payload.
  return find_box(moov, meta, fourcc("ilst"));
}

void apply_item_list(std::span<const std::byte> moov, BoxRange ilst, bool want_picture, Probed& probed,
                     std::optional<Picture>& picture) {
  BoxWalk items(moov, ilst);
  while (auto item = items.next()) {
    const BoxRange range{item->payload, item->end};
    const auto value = item_value(moov, range);
    if (!value) continue;
    switch (item->type) {
      case fourcc_copyright("nam"): probed.title = box_text(value->bytes); break;
      case fourcc_copyright("alb"): probed.album = box_text(value->bytes); break;
      case fourcc_copyright("ART"): probed.artist = box_text(value->bytes); break;
      case fourcc("aART"): probed.album_artist = box_text(value->bytes); break;
      case fourcc_copyright("grp"): probed.grouping = box_text(value->bytes); break;
      case fourcc_copyright("mvn"): probed.series = box_text(value->bytes); break;
      case fourcc_copyright("mvi"): apply_movement_index(*value, probed); break;
      case fourcc("trkn"):
        // Track number, then the total, which is not used.
        if (value->bytes.size() >= 4) probed.track = ByteCursor(value->bytes).u16_at(2);
        break;
      case fourcc("covr"):
        // Every covr item resets this, so the last one decides; an empty one clears it.
        probed.has_cover = !value->bytes.empty();
        // Only the first non-empty cover is kept; later ones are ignored.
        if (want_picture && !picture && !value->bytes.empty()) {
          Picture taken;
          // Type 14 is taken as PNG; any other type is sniffed from the bytes.
          taken.mime = value->data_type == kDataTypePng ? "image/png" : picture_mime(value->bytes);
          taken.data.assign(value->bytes.begin(), value->bytes.end());
          picture = std::move(taken);
        }
        break;
      case fourcc("----"): {
        const auto name = find_box(moov, range, fourcc("name"));
        // A freeform item without a name box is ignored.
        if (!name) break;
        switch (series_field(box_name_key(slice(moov, *name)), TagFamily::kMp4)) {
          case SeriesField::kSeries: probed.series = box_text(value->bytes); break;
          case SeriesField::kPart: probed.spart = box_text(value->bytes); break;
          case SeriesField::kNone: break;
        }
        break;
      }
      default: break;
    }
  }
}

}  // namespace tavro::media
