// Loads the payload of the "moov" box for the MP4 reader.
//
// The reader parses one in-memory image of the moov payload. That image is
// laid out whole (offsets are those of the file), but only the bytes the
// reader can look at are fetched from the file: the headers of the boxes it
// walks, the boxes it parses (movie, track and media headers, chapter
// references, Nero chapters, the tag list), the sample tables of chapter
// tracks as far as their entry counts reach, and cover art only when it is
// wanted. Audio sample tables, which make up nearly all of a long book's
// moov, and padding stay zero pages that are never touched. Tests compare
// this with ReadPlan::kWhole, which fetches every byte.
//
// Thread rules: none shared; the buffer is owned by the returned value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "media/input_file.h"
#include "media/read_plan.h"
#include "media/scratch_image.h"

namespace tavro::media {

// The payload of the moov box whose payload starts at `offset` in the file
// and is `size` bytes long; nothing when a needed read fails.
std::optional<ScratchImage> load_moov_payload(const InputFile& file, std::uint64_t offset, std::uint64_t size,
                                           bool want_picture, ReadPlan how);

}  // namespace tavro::media
