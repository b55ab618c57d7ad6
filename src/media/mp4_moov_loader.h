// Loads the payload of the "moov" box for the MP4 reader.
//
// The reader parses one in-memory image of the moov payload. That image is
// laid out whole (offsets are those of the file), but only the bytes the
// reader can look at are fetched from the file: every box header, every box
// outside a sample table, the sample tables of chapter tracks, and the cover
// art only when it is wanted. The audio tracks' sample tables, which make up
// nearly all of a long book's moov, stay zero pages that are never touched.
//
// Thread rules: none shared; the buffer is owned by the returned value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "media/input_file.h"
#include "media/read_plan.h"
#include "media/zeroed_buffer.h"

namespace tavro::media {

// The payload of the moov box whose payload starts at `offset` in the file
// and is `size` bytes long; nothing when a needed read fails.
std::optional<ZeroedBuffer> load_moov_payload(const InputFile& file, std::uint64_t offset, std::uint64_t size,
                                           bool want_picture, ReadPlan how);

}  // namespace tavro::media
