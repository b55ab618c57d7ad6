/*
 * Turns the frames of an ID3v2 tag body into one ProbeOutput. id3_frame_at decodes the frame
 * header at an offset. walk_id3_frames chains those headers through each frame's next offset and
 * hands every readable frame to a visitor. read_id3_frames uses a FrameTaker as that visitor,
 * which routes frames by id into fields of the output; its finish then sorts the chapters. The
 * walk stops at the first header that does not decode, so frames after padding or a bad size are
 * never seen.
 */
#include "media/id3_frames.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/byte_cursor.h"
#include "media/id3_chapter.h"
#include "media/id3_picture.h"
#include "media/id3_tag.h"
#include "media/id3_text.h"
#include "media/series_tags.h"
#include "media/text_decode.h"

namespace tavro::media {
namespace {

// Format flags (second flags byte) of frames that cannot be read as stored.
constexpr std::uint8_t kV3Compressed = 0x80;
constexpr std::uint8_t kV3Encrypted = 0x40;
constexpr std::uint8_t kV4Compressed = 0x08;
constexpr std::uint8_t kV4Encrypted = 0x04;
// In 2.4 this flag puts a four-byte data length before the frame data, and id3_frame_at skips
// those four bytes.
constexpr std::uint8_t kV4DataLength = 0x01;

// With no '/', find gives npos and substr takes the whole text, so "3/12" gives "3" and "7" stays
// "7".
std::string_view before_slash(std::string_view text) { return text.substr(0, text.find('/')); }

// A field made of the encoding byte and part of a frame's data.
std::string decode_with_encoding(std::byte encoding, std::span<const std::byte> text) {
  // Rebuilds the field layout that decode_id3_text expects, encoding byte first, so a slice of a
  // frame is decoded in the frame's own encoding.
  std::vector<std::byte> field;
  field.reserve(text.size() + 1);
  field.push_back(encoding);
  field.insert(field.end(), text.begin(), text.end());
  return decode_id3_text(field);
}

// "TXXX": a description (the key) and a value, both in the frame's encoding.
void take_user_text(std::span<const std::byte> data, Probed& probed) {
  // An empty frame has no encoding byte and is ignored.
  if (data.empty()) return;
  const auto encoding = std::to_integer<std::uint8_t>(data[0]);
  // split lies just past the description's terminator. For Latin-1 data 00 'A' 00 'B', text_end
  // returns 3, so the key slice is "A" plus its NUL and the value slice is "B". With no
  // terminator, the value is empty.
  const std::size_t split = std::min(text_end(data, 1, encoding), data.size());
  const std::string key = unicode_upper(decode_with_encoding(data[0], data.subspan(1, split - 1)));
  const SeriesField field = series_field(key, TagFamily::kId3);
  // Only descriptions that series_field maps to a series field are kept; all others are dropped.
  if (field == SeriesField::kNone) return;
  std::string value = decode_with_encoding(data[0], data.subspan(split));
  (field == SeriesField::kSeries ? probed.series : probed.spart) = std::move(value);
}

// Visitor state for one read. Text frames that appear twice leave the later value, while only the
// first picture that decodes is kept.
class FrameTaker {
 public:
  FrameTaker(std::uint8_t version, bool want_picture) : version_(version), want_picture_(want_picture) {}

  void take(std::string_view id, std::span<const std::byte> data) {
    Probed& p = out_.probed;
    // Each branch takes the 2.3/2.4 id and the 2.2 three-letter id, since the walk gives
    // three-letter ids for version 2.
    if (id == "TIT2" || id == "TT2") {
      p.title = decode_id3_text(data);
    } else if (id == "TALB" || id == "TAL") {
      p.album = decode_id3_text(data);
    } else if (id == "TPE1" || id == "TP1") {
      p.artist = decode_id3_text(data);
    } else if (id == "TPE2" || id == "TP2") {
      p.album_artist = decode_id3_text(data);
    } else if (id == "TIT1" || id == "GRP1" || id == "TT1") {
      p.grouping = decode_id3_text(data);
    } else if (id == "MVNM") {
      p.series = decode_id3_text(data);
    } else if (id == "MVIN") {
      // "2/5" becomes "2", trimmed.
      p.spart = std::string(trim_white_space(before_slash(decode_id3_text(data))));
    } else if (id == "TRCK" || id == "TRK") {
      p.track = parse_track_number(decode_id3_text(data));
    } else if (id == "TXXX" || id == "TXX") {
      take_user_text(data, p);
    } else if (id == "APIC" || id == "PIC") {
      // Set for any picture frame, even when no picture is wanted or the frame does not decode.
      p.has_cover = true;
      // If an earlier frame gave nothing, picture stays empty and a later picture frame is still
      // tried.
      if (want_picture_ && !out_.picture) out_.picture = read_picture_frame(data, id == "PIC");
    } else if (id == "CHAP") {
      // Once the cap is reached, further chapter frames are ignored.
      if (p.chapters.size() >= kMaxFileChapters) return;
      if (auto chapter = read_chapter_frame(data, version_)) p.chapters.push_back(std::move(*chapter));
    }
  }

  // Moves out_ away, so call it once, after the walk.
  ProbeOutput finish() {
    auto& chapters = out_.probed.chapters;
    // A stable sort keeps file order among chapters with equal start seconds.
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const ProbedChapter& a, const ProbedChapter& b) { return a.first < b.first; });
    return std::move(out_);
  }

 private:
  std::uint8_t version_;
  bool want_picture_;
  ProbeOutput out_;
};

}  // namespace

std::optional<Id3FrameSpan> id3_frame_at(std::span<const std::byte> frames, std::size_t p, std::uint8_t version) {
  const std::size_t header = id3_frame_header_bytes(version);
  // p > size is tested first so that size - p cannot wrap. A zero first byte marks padding.
  if (p > frames.size() || frames.size() - p < header || frames[p] == std::byte{0}) return std::nullopt;
  const ByteCursor head = ByteCursor(frames).at(p);
  std::uint64_t size = 0;
  std::uint8_t format_flags = 0;
  // Version 2 has a 3-byte id and a 24-bit size at offset 3. Version 3 has a plain 32-bit size at
  // 4. The else branch reads the synchsafe 2.4 size for version 4 and for any other version
  // number.
  if (version == 2) {
    size = head.u24_at(3);
  } else if (version == 3) {
    size = head.u32_at(4);
    format_flags = head.u8_at(9);
  } else {
    size = synchsafe(frames.subspan(p + 4).first<4>());
    format_flags = head.u8_at(9);
  }
  if (size == 0) return std::nullopt;
  // The earlier check guarantees size - p >= header, so this subtraction cannot wrap.
  if (size > frames.size() - p - header) return std::nullopt;  // the truncated frame is not used
  Id3FrameSpan frame;
  frame.id = std::string_view(reinterpret_cast<const char*>(frames.data() + p), version == 2 ? 3 : 4);
  frame.data = p + header;
  frame.size = static_cast<std::size_t>(size);
  // next is taken before the data-length skip, so the walk resumes after the whole frame.
  frame.next = frame.data + frame.size;
  if (version == 4 && (format_flags & kV4DataLength) && frame.size >= 4) {
    frame.data += 4;
    frame.size -= 4;
  }
  frame.readable = version == 3   ? (format_flags & (kV3Compressed | kV3Encrypted)) == 0
                   : version == 2 ? true
                                  : (format_flags & (kV4Compressed | kV4Encrypted)) == 0;
  return frame;
}

// Each step moves forward by at least the header plus one byte, because a zero size ends the walk,
// so the loop always ends.
void walk_id3_frames(std::span<const std::byte> frames, std::uint8_t version, const Id3FrameVisitor& visit) {
  std::size_t p = 0;
  while (const auto frame = id3_frame_at(frames, p, version)) {
    if (frame->readable) visit(frame->id, frames.subspan(frame->data, frame->size));
    p = frame->next;
  }
}

ProbeOutput read_id3_frames(std::span<const std::byte> frames, std::uint8_t version, bool want_picture) {
  FrameTaker taker(version, want_picture);
  walk_id3_frames(frames, version, [&](std::string_view id, std::span<const std::byte> data) { taker.take(id, data); });
  return taker.finish();
}

// " +7/12 " gives 7, "12a" gives 0, and "4294967296" gives 0.
std::uint32_t parse_track_number(std::string_view text) {
  std::string_view number = trim_white_space(before_slash(text));
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  if (number.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after every digit, so the 64-bit value stays far below overflow.
    if (value > std::numeric_limits<std::uint32_t>::max()) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace tavro::media
