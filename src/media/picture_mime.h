// The picture type of embedded cover bytes, told by their first bytes.
// Pure function, safe from any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace tavro::media {

// "image/png", "image/gif" or "image/webp" by signature; "image/jpeg" otherwise.
std::string picture_mime(std::span<const std::byte> data);

}  // namespace tavro::media
