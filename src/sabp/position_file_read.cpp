/*
 * Reads the file whole through read_file_bytes under the cap, then copies its bytes into a vector
 * of unsigned bytes, or gives none.
 */
#include "sabp/position_file_read.h"

#include "base/file_bytes.h"

namespace tavro::sabp {

std::optional<std::vector<std::uint8_t>> read_position_file(const std::filesystem::path& file,
                                                            std::size_t cap) {
  std::optional<std::string> bytes = tavro::read_file_bytes(file, cap);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

}  // namespace tavro::sabp
