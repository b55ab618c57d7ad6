/*
 * Prefers a Xing or Info header, whose presence rules out VBRI, and turns a frame count into
 * seconds as frames times samples per frame over the sample rate; with no count, it divides the
 * bytes left, times 8, by the bit rate.
 */
#include "media/mpeg_vbr_header.h"

#include <cstring>

#include "base/byte_cursor.h"

namespace tavro::media {
namespace {

bool tag_at(std::span<const std::byte> audio, std::size_t at, const char* tag) {
  return at + 4 <= audio.size() && std::memcmp(audio.data() + at, tag, 4) == 0;
}

constexpr std::uint8_t kXingFramesFlag = 0x01;
constexpr std::size_t kVbriOffset = 36;  // from the frame header, fixed
constexpr std::size_t kVbriFramesOffset = 50;

}  // namespace

double mpeg_duration(std::span<const std::byte> audio, std::size_t window, const MpegFrame& frame,
                     std::uint64_t search_start, std::uint64_t file_length) {
  const std::size_t i = frame.offset;
  const std::size_t n = window;
  const ByteCursor bytes(audio);
  std::uint32_t frames = 0;
  bool look_for_vbri = true;
  const std::size_t xing = i + 4 + frame.side_info;
  // The test needs the tag, the flags and the frame count (twelve bytes from xing) to lie inside
  // the window.
  if (i + frame.side_info + 16 < n && (tag_at(audio, xing, "Xing") || tag_at(audio, xing, "Info"))) {
    // Without the frames flag the header says nothing usable about length,
    // and a VBRI header after it is not trusted either.
    look_for_vbri = false;
    if (bytes.u8_at(xing + 7) & kXingFramesFlag) frames = bytes.u32_at(xing + 8);
  }
  if (look_for_vbri && i + kVbriFramesOffset + 4 < n && tag_at(audio, i + kVbriOffset, "VBRI")) {
    frames = bytes.u32_at(i + kVbriFramesOffset);
  }
  if (frames != 0) {
    // Example: 1000 frames of 1152 samples at 44100 Hz give about 26.1 s.
    return static_cast<double>(frames) * frame.samples_per_frame / frame.sample_rate;
  }
  const std::uint64_t consumed = search_start + i;
  const std::uint64_t bytes_left = file_length > consumed ? file_length - consumed : 0;
  // Example: 1,000,000 bytes left at 128 kbps give 62.5 s; a header at or past the file length
  // gives 0.
  return static_cast<double>(bytes_left) * 8.0 / (frame.kbps * 1000.0);
}

}  // namespace tavro::media
