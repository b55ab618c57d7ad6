// Text fields of ID3v2 frames: the encoding byte (0 ISO-8859-1, 1 UTF-16
// with or without a byte-order mark, 2 UTF-16 big-endian, 3 UTF-8) and the
// terminator rules. Pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tavro::media {

// `field` starts with its encoding byte. The text stops at its first NUL and
// is trimmed of white space. A byte-order mark wins over the encoding byte;
// unmarked encoding 1 is little-endian.
std::string decode_id3_text(std::span<const std::byte> field);

// The position just after the terminator of a text that starts at `start`
// (a 00 00 pair on even steps for UTF-16, else a 00 byte); data.size() when
// there is none.
std::size_t text_end(std::span<const std::byte> data, std::size_t start, std::uint8_t encoding);

}  // namespace tavro::media
