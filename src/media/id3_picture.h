// The ID3v2 picture frames: "APIC" (2.3, 2.4: encoding, MIME type, picture
// type, description, data) and "PIC" (2.2: encoding, 3-letter format,
// picture type, description, data). Pure function, safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "media/probed.h"

namespace tavro::media {

// The picture of one frame; nothing when the frame holds no picture bytes.
// A declared MIME type is kept only when it reads "image/" and more;
// otherwise the bytes tell the type.
std::optional<Picture> read_picture_frame(std::span<const std::byte> data, bool is_v22);

}  // namespace tavro::media
