// The duration of an MP3 stream from its first frame: the frame count of a
// Xing or Info header (inside the first frame, after the side information)
// or of a VBRI header (at a fixed place), else an estimate from the bit rate
// and the bytes from the frame to the end of the file.
// Pure function, safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "media/mpeg_frame.h"

namespace tavro::media {

// Bytes after the frame header that the Xing, Info and VBRI tests look at.
inline constexpr std::size_t kVbrHeaderReach = 64;

// `audio` holds bytes read at `search_start`; `window` is how many bytes the
// search window there has (at most 64 KiB), of which `audio` must hold at
// least min(window, frame.offset + kVbrHeaderReach). A header counts only
// when it lies whole inside the window.
double mpeg_duration(std::span<const std::byte> audio, std::size_t window, const MpegFrame& frame,
                     std::uint64_t search_start, std::uint64_t file_length);

}  // namespace tavro::media
