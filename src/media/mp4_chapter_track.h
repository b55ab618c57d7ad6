// Chapters from a QuickTime chapter text track: a track named by some other
// track's "tref"/"chap" reference, whose samples are the chapter titles and
// whose sample times are the chapter starts.
//
// Reads only the moov data plus, from the file, each title sample of 2 to
// 4095 bytes at its own offset. Pure apart from those reads; safe from any
// thread as long as the file handle is not shared.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "media/input_file.h"
#include "media/probed.h"

namespace tavro::media {

// The chapters of the first referenced text track that yields any; empty
// when no track is referenced or none yields a chapter.
std::vector<ProbedChapter> read_chapter_track(std::span<const std::byte> moov, const InputFile& file);

// The title held by one chapter text sample: a 16-bit length and UTF-8 text,
// or UTF-16 big-endian text after the mark FE FF.
std::string chapter_sample_title(std::span<const std::byte> sample);

}  // namespace tavro::media
