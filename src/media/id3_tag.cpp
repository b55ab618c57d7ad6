/*
 * Reads the ten-byte ID3v2 header and prepares the tag body for the frame walk. parse_id3_header
 * gives the major version, flags and synchsafe body size. id3_frames_area then uses those flags to
 * undo unsynchronisation into caller storage and to skip an extended header, and returns the span
 * where the frames begin.
 */
#include "media/id3_tag.h"

#include <algorithm>

#include "base/byte_cursor.h"

namespace tavro::media {

std::uint32_t synchsafe(std::span<const std::byte, 4> bytes) {
  std::uint32_t value = 0;
  // Each byte adds its low 7 bits: 00 00 02 01 gives 2*128+1 = 257.
  for (std::byte b : bytes) value = (value << 7) | (std::to_integer<std::uint32_t>(b) & 0x7F);
  return value;
}

std::optional<Id3Header> parse_id3_header(std::span<const std::byte, kId3HeaderBytes> bytes) {
  if (bytes[0] != std::byte{'I'} || bytes[1] != std::byte{'D'} || bytes[2] != std::byte{'3'}) return std::nullopt;
  Id3Header header;
  header.major = std::to_integer<std::uint8_t>(bytes[3]);
  header.flags = std::to_integer<std::uint8_t>(bytes[5]);
  header.size = synchsafe(bytes.subspan<6, 4>());
  return header;
}

std::vector<std::byte> undo_unsynchronisation(std::span<const std::byte> body) {
  std::vector<std::byte> out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    out.push_back(body[i]);
    // The 00 after FF is skipped, so FF 00 00 becomes FF 00.
    if (body[i] == std::byte{0xFF} && i + 1 < body.size() && body[i + 1] == std::byte{0}) ++i;
  }
  return out;
}

std::span<const std::byte> id3_frames_area(const Id3Header& header, std::span<const std::byte> body,
                                           std::vector<std::byte>& storage) {
  std::span<const std::byte> area = body;
  if (header.major < 4 && (header.flags & Id3Header::kUnsynchronisation)) {
    storage = undo_unsynchronisation(body);
    area = storage;
  }
  if ((header.flags & Id3Header::kExtendedHeader) && area.size() > 4) {
    // The 2.4 length counts its own four bytes. The 2.3 length does not, hence the + 4.
    const std::uint64_t length = header.major == 4 ? synchsafe(area.first<4>())
                                                   : std::uint64_t(ByteCursor(area).u32_at(0)) + 4;
    // The length is clamped, so an oversized length leaves an empty area rather than an
    // out-of-range view.
    area = area.subspan(static_cast<std::size_t>(std::min<std::uint64_t>(length, area.size())));
  }
  return area;
}

}  // namespace tavro::media
