/*
 * Scans a buffer byte by byte for the first MPEG audio Layer III frame header and reads its fields
 * through the lookup tables below, indexed by the header's version, bit rate and sample rate
 * fields.
 */
#include "media/mpeg_frame.h"

#include <array>

namespace tavro::media {
namespace {

// Indexed by the four-bit bit rate field; MPEG-2 and MPEG-2.5 share the second table.
constexpr std::array<std::uint32_t, 15> kMpeg1Kbps = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<std::uint32_t, 15> kMpeg2Kbps = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
constexpr std::array<std::uint32_t, 3> kMpeg1Rates = {44100, 48000, 32000};
constexpr std::array<std::uint32_t, 3> kMpeg2Rates = {22050, 24000, 16000};
constexpr std::array<std::uint32_t, 3> kMpeg25Rates = {11025, 12000, 8000};

constexpr unsigned kVersionMpeg1 = 3, kVersionMpeg2 = 2, kVersionReserved = 1;
constexpr unsigned kLayer3 = 1;

}  // namespace

std::optional<MpegFrame> find_mpeg_frame(std::span<const std::byte> buffer) {
  for (std::size_t i = 0; i + 4 < buffer.size(); ++i) {
    const auto b0 = std::to_integer<unsigned>(buffer[i]);
    const auto b1 = std::to_integer<unsigned>(buffer[i + 1]);
    const auto b2 = std::to_integer<unsigned>(buffer[i + 2]);
    const auto b3 = std::to_integer<unsigned>(buffer[i + 3]);
    // Frame sync: 0xFF followed by a byte with its top three bits set.
    if (b0 != 0xFF || b1 < 0xE0) continue;
    const unsigned version = (b1 >> 3) & 3;
    const unsigned bitrate_index = b2 >> 4;
    const unsigned rate_index = (b2 >> 2) & 3;
    // Example FF FB 90 64: version 3 is MPEG-1, layer 1 is Layer III, bit rate index 9 gives 128
    // kbps, and rate index 0 gives 44100 Hz.
    if (((b1 >> 1) & 3) != kLayer3 || version == kVersionReserved || bitrate_index == 0 || bitrate_index == 15 ||
        rate_index == 3) {
      continue;
    }
    const bool mpeg1 = version == kVersionMpeg1;
    // Channel mode 3 (single channel) sits in the top two bits; it shortens the side information.
    const bool mono = b3 >= 0xC0;
    MpegFrame frame;
    frame.offset = i;
    frame.sample_rate = mpeg1 ? kMpeg1Rates[rate_index]
                        : version == kVersionMpeg2 ? kMpeg2Rates[rate_index]
                                                   : kMpeg25Rates[rate_index];
    frame.kbps = mpeg1 ? kMpeg1Kbps[bitrate_index] : kMpeg2Kbps[bitrate_index];
    frame.samples_per_frame = mpeg1 ? 1152 : 576;
    frame.side_info = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    return frame;
  }
  return std::nullopt;
}

}  // namespace tavro::media
