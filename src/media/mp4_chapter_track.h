// Chapters from a QuickTime chapter text track: a track named by some other
// track's "tref"/"chap" reference, whose samples are the chapter titles and
// whose sample times are the chapter starts.
//
// Reads only the moov data plus, from the file, the title samples of 2 to
// 4095 bytes (samples that lie back to back are fetched in one read). Safe
// from any thread as long as the file handle is not shared.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "media/input_file.h"
#include "media/mp4_box.h"
#include "media/mp4_sample_table.h"
#include "media/probed.h"

namespace tavro::media {

// The chapters of the first referenced text track that yields any, at most
// kMaxFileChapters; empty when no track is referenced or none yields a
// chapter. A track whose sample sizes add up to more than the file is
// damaged and yields none.
std::vector<ProbedChapter> read_chapter_track(std::span<const std::byte> moov, const InputFile& file);

// The "stbl" payloads of every track that a "chap" reference names, in file
// order: the only sample tables the chapter reader looks into.
std::vector<BoxRange> referenced_sample_tables(std::span<const std::byte> moov);

// The first "stts", "stsz", "stsc" and "stco" (else "co64") of a "stbl";
// nothing when one of them is missing.
std::optional<SampleTableBoxes> sample_table_boxes(std::span<const std::byte> moov, BoxRange stbl);

// The title held by one chapter text sample: a 16-bit length and UTF-8 text,
// or UTF-16 big-endian text after the mark FE FF.
std::string chapter_sample_title(std::span<const std::byte> sample);

}  // namespace tavro::media
