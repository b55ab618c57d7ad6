#include "media/picture_mime.h"

#include <cstring>

namespace tavro::media {
namespace {

bool bytes_at(std::span<const std::byte> data, std::size_t offset, const char* sig, std::size_t n) {
  return data.size() >= offset + n && std::memcmp(data.data() + offset, sig, n) == 0;
}

}  // namespace

std::string picture_mime(std::span<const std::byte> data) {
  if (bytes_at(data, 0, "\x89PNG", 4)) return "image/png";
  if (bytes_at(data, 0, "GIF8", 4)) return "image/gif";
  // The RIFF mark is not required: the WEBP tag at offset 8 is what counts.
  if (data.size() >= 13 && bytes_at(data, 8, "WEBP", 4)) return "image/webp";
  return "image/jpeg";
}

}  // namespace tavro::media
