// The frames of an ID3v2 tag: the frame walk (6-byte headers in version 2.2,
// 10-byte headers with flags in 2.3 and 2.4, synchsafe sizes in 2.4) and
// the reading of a tag's facts from the frames that carry them, picked by
// id (each 2.3/2.4 id beside its 2.2 one) in read_id3_frames.
//
// Pure functions over a byte range; safe from any thread. Frame data handed
// to a visitor is a view into the walked range, valid during the call only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "media/probed.h"

namespace tavro::media {

// One frame of a walk: its id, where its data lies and where the next frame
// starts (offsets into the walked range).
struct Id3FrameSpan {
  std::string_view id;  // a view into the walked range
  std::size_t data = 0;
  std::size_t size = 0;
  std::size_t next = 0;
  bool readable = true;  // false for compressed or encrypted frames
};

inline constexpr std::size_t id3_frame_header_bytes(std::uint8_t version) { return version == 2 ? 6 : 10; }

// The frame whose header starts at `p`; nothing where the walk ends there
// (too few bytes for a header, padding, a zero size, or a frame that
// overruns the range). Reads only the header bytes.
std::optional<Id3FrameSpan> id3_frame_at(std::span<const std::byte> frames, std::size_t p, std::uint8_t version);

using Id3FrameVisitor = std::function<void(std::string_view id, std::span<const std::byte> data)>;

// Calls `visit` for every readable frame in order. Stops at padding, a zero
// size or a frame that overruns the range; skips compressed or encrypted
// frames, which are never decoded.
void walk_id3_frames(std::span<const std::byte> frames, std::uint8_t version, const Id3FrameVisitor& visit);

// The facts of a tag's frames (`dur` stays 0); chapters sorted by start.
ProbeOutput read_id3_frames(std::span<const std::byte> frames, std::uint8_t version, bool want_picture);

// The number of a "TRCK" text: the part before '/', an optional '+' and
// decimal digits within 32 bits; 0 for anything else.
std::uint32_t parse_track_number(std::string_view text);

}  // namespace tavro::media
