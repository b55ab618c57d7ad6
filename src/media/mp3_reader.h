// The MP3 reader: tags, chapters and cover from an ID3v2 tag at the start of
// the file (versions 2.2, 2.3 and 2.4 with the chapter frame addendum), and
// the duration from the first MPEG audio frame after it. ID3v1 and APE tags
// are not read.
//
// Reads the 10-byte tag header, the tag body (under a cap, and only after
// checking its size against the bytes really left) and at most 64 KiB of
// audio after the tag. Of the body, picture frames are skipped when no
// picture is wanted, unless the whole tag is unsynchronised. A damaged tag
// is not a failure: the facts read so far are kept and the duration is
// still looked for.
//
// Stateless and safe from any thread; each call opens and closes the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "media/probed.h"
#include "media/read_plan.h"

namespace tavro::media {

// The largest tag body that is read.
inline constexpr std::uint64_t kMaxId3TagBytes = 64'000'000;
// The most audio read after the tag to find the first frame.
inline constexpr std::uint64_t kAudioSearchBytes = 65'536;

// Nothing when the file cannot be opened or its audio search window cannot
// be read. Never throws.
std::optional<ProbeOutput> probe_mp3(const std::filesystem::path& path, bool want_picture,
                                     ReadPlan how = ReadPlan::kNeeded);

}  // namespace tavro::media
