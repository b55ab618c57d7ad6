// Chapters from a Nero "chpl" box: a count, then per chapter a 64-bit start
// in units of 100 ns and a title of one length byte plus UTF-8 text.
// Pure function, safe from any thread.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "media/probed.h"

namespace tavro::media {

// `payload` is the box payload (after the box header), version byte first.
std::vector<ProbedChapter> read_nero_chapters(std::span<const std::byte> payload);

}  // namespace tavro::media
