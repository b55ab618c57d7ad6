// The ID3v2 chapter frame ("CHAP"): an element id, start and end times in
// milliseconds, byte offsets, then sub-frames of which "TIT2" is the title.
// Pure function, safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "media/probed.h"

namespace tavro::media {

// Nothing when the frame is too short to hold its times.
std::optional<ProbedChapter> read_chapter_frame(std::span<const std::byte> data, std::uint8_t version);

}  // namespace tavro::media
