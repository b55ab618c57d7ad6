#include "media/id3_chapter.h"

#include <string>

#include "base/byte_cursor.h"
#include "media/id3_frames.h"
#include "media/id3_text.h"

namespace tavro::media {

std::optional<ProbedChapter> read_chapter_frame(std::span<const std::byte> data, std::uint8_t version) {
  // The element id is a NUL-terminated string; its terminator is not optional
  // but a missing one simply leaves nothing for the times.
  const std::size_t after_id = text_end(data, 0, 0);
  // Start, end (both ms) and start and end byte offsets: 16 bytes.
  if (data.size() - after_id < 16) return std::nullopt;
  const ByteCursor times = ByteCursor(data).at(after_id);
  const std::uint32_t start_ms = times.u32_at(0);
  std::string title;
  walk_id3_frames(data.subspan(after_id + 16), version, [&](std::string_view id, std::span<const std::byte> sub) {
    if (id == "TIT2") title = decode_id3_text(sub);
  });
  return ProbedChapter{start_ms / 1000.0, std::move(title)};
}

}  // namespace tavro::media
