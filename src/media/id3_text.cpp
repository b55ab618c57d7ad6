/*
 * Decodes ID3v2 text fields by their leading encoding byte, and finds where a terminated text
 * ends. The frame readers combine these two helpers to slice descriptions, keys and values out of
 * frame data.
 */
#include "media/id3_text.h"

#include "media/text_decode.h"

namespace tavro::media {
namespace {

bool is_utf16(std::uint8_t encoding) { return encoding == 1 || encoding == 2; }

}  // namespace

std::string decode_id3_text(std::span<const std::byte> field) {
  if (field.empty()) return {};
  const auto encoding = std::to_integer<std::uint8_t>(field[0]);
  std::span<const std::byte> rest = field.subspan(1);
  std::string text;
  if (encoding == 3) {
    text = decode_utf8_lossy(rest);
  } else if (is_utf16(encoding)) {
    // The default is big-endian for 2 and little-endian for 1. A byte-order mark overrides it and
    // is dropped.
    bool big_endian = encoding == 2;
    if (rest.size() >= 2) {
      const auto b0 = std::to_integer<unsigned>(rest[0]);
      const auto b1 = std::to_integer<unsigned>(rest[1]);
      if (b0 == 0xFE && b1 == 0xFF) {
        big_endian = true;
        rest = rest.subspan(2);
      } else if (b0 == 0xFF && b1 == 0xFE) {
        big_endian = false;
        rest = rest.subspan(2);
      }
    }
    text = decode_utf16_lossy(rest, big_endian);
  } else {
    text = decode_latin1(rest);
  }
  // Cutting at the first NUL drops a terminator and anything stored after it in the field.
  if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return std::string(trim_white_space(text));
}

std::size_t text_end(std::span<const std::byte> data, std::size_t start, std::uint8_t encoding) {
  if (is_utf16(encoding)) {
    // Pairs are tested on even steps from start. For bytes 41 00 00 00 from 0, the pairs are
    // (41,00) then (00,00), giving 4.
    for (std::size_t i = start; i + 1 < data.size(); i += 2) {
      if (data[i] == std::byte{0} && data[i + 1] == std::byte{0}) return i + 2;
    }
    return data.size();
  }
  for (std::size_t i = start; i < data.size(); ++i) {
    if (data[i] == std::byte{0}) return i + 1;
  }
  return data.size();
}

}  // namespace tavro::media
