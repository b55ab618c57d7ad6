// The ID3v2 tag header (versions 2.2, 2.3 and 2.4) and the preparation of
// the tag body: undoing unsynchronisation and skipping the extended header.
// Pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavro::media {

inline constexpr std::size_t kId3HeaderBytes = 10;

struct Id3Header {
  std::uint8_t major = 0;
  std::uint8_t flags = 0;
  std::uint32_t size = 0;  // body bytes after the header, footer excluded

  static constexpr std::uint8_t kUnsynchronisation = 0x80;
  static constexpr std::uint8_t kExtendedHeader = 0x40;
  static constexpr std::uint8_t kFooter = 0x10;

  // Offset of the first byte after the tag, footer included.
  std::uint64_t tag_end() const { return kId3HeaderBytes + std::uint64_t(size) + ((flags & kFooter) ? 10 : 0); }
};

// Four bytes with 7 bits used each, big-endian.
std::uint32_t synchsafe(std::span<const std::byte, 4> bytes);

// Nothing unless the bytes begin with "ID3".
std::optional<Id3Header> parse_id3_header(std::span<const std::byte, kId3HeaderBytes> bytes);

// Every FF 00 pair becomes FF.
std::vector<std::byte> undo_unsynchronisation(std::span<const std::byte> body);

// The frames part of a tag body: unsynchronisation undone (only before
// version 2.4, where it applies to the whole tag) and the extended header
// skipped. Views into `storage` or `body`, which must outlive the result.
std::span<const std::byte> id3_frames_area(const Id3Header& header, std::span<const std::byte> body,
                                           std::vector<std::byte>& storage);

}  // namespace tavro::media
