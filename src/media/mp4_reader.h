// The reader of the MP4 family (M4A, M4B, MP4 and AAC in an MP4 box
// structure): duration, tags, chapters and cover, following ISO/IEC 14496-12
// with the QuickTime and iTunes conventions for chapters and tags.
//
// It reads the top-level box headers up to "moov", lays "moov" out in memory
// (under a cap, and only after checking its size against the bytes really
// left) and parses inside that image; the only other reads are chapter title
// samples. Of the moov, only what the parse can look at is fetched (see
// mp4_moov_loader.h). Chapters come from a chapter text track when one
// yields any, else from a Nero "chpl" box.
//
// Stateless and safe from any thread; each call opens and closes the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "media/mp4_moov_loader.h"
#include "media/probed.h"

namespace tavro::media {

// The largest "moov" box, header included, that is loaded.
inline constexpr std::uint64_t kMaxMoovBytes = 200'000'000;

// Nothing when the file cannot be opened or holds no readable "moov" box.
// Never throws.
std::optional<ProbeOutput> probe_mp4(const std::filesystem::path& path, bool want_picture,
                                     ReadPlan how = ReadPlan::kNeeded);

}  // namespace tavro::media
