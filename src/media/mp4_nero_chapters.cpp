/*
 * Parses a Nero chpl payload into chapters. It reads the version and an 8-bit count, then walks
 * the entries until the count or the data runs out.
 */
#include "media/mp4_nero_chapters.h"

#include "base/byte_cursor.h"
#include "media/text_decode.h"

namespace tavro::media {

std::vector<ProbedChapter> read_nero_chapters(std::span<const std::byte> payload) {
  std::vector<ProbedChapter> chapters;
  // Version, flags and the count need 5 bytes.
  if (payload.size() < 5) return chapters;
  const ByteCursor box(payload);
  // Version 1 inserts four more bytes before the count.
  const bool v1 = box.u8_at(0) == 1;
  const unsigned count = box.u8_at(v1 ? 8 : 4);
  ByteCursor entries = box.at(v1 ? 9 : 5);
  for (unsigned k = 0; k < count; ++k) {
    // An entry needs 9 bytes, the start plus the length byte; chapters parsed before a short entry
    // are kept.
    if (entries.remaining() < 9) break;
    std::uint64_t start = 0;
    std::uint8_t length = 0;
    entries.read_u64(start);
    entries.read_u8(length);
    std::span<const std::byte> title;
    if (!entries.read_bytes(length, title)) break;
    // A start of 600,000,000 becomes 60 s.
    chapters.emplace_back(static_cast<double>(start) / 10'000'000.0, utf8_trimmed(title));
  }
  return chapters;
}

}  // namespace tavro::media
