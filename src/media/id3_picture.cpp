#include "media/id3_picture.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "media/id3_text.h"
#include "media/picture_mime.h"
#include "media/text_decode.h"

namespace tavro::media {

std::optional<Picture> read_picture_frame(std::span<const std::byte> data, bool is_v22) {
  if (data.size() < 5) return std::nullopt;
  const auto encoding = std::to_integer<std::uint8_t>(data[0]);
  std::string declared;
  std::size_t description = 5;
  if (!is_v22) {
    // The MIME type ends at its first NUL whatever the text encoding says.
    const std::size_t mime_end = text_end(data, 1, 0);
    const bool terminated = mime_end <= data.size() && data[mime_end - 1] == std::byte{0};
    declared = decode_utf8_lossy(data.subspan(1, (terminated ? mime_end - 1 : data.size()) - 1));
    description = terminated ? mime_end + 1 : data.size() + 2;  // past the picture type byte
  }
  const std::size_t start = text_end(data, std::min(description, data.size()), encoding);
  if (start >= data.size()) return std::nullopt;
  const std::span<const std::byte> bytes = data.subspan(start);
  Picture picture;
  // The letter case of "image/" is taken as written; anything else is a guess
  // better made from the bytes.
  picture.mime = declared.size() >= 6 && declared.compare(0, 6, "image/") == 0 ? declared : picture_mime(bytes);
  picture.data.assign(bytes.begin(), bytes.end());
  return picture;
}

}  // namespace tavro::media
