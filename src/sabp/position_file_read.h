// read_position_file: the bytes of one position file, read whole under a
// size cap. Safe from any thread; touches only the named file, read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace tavro::sabp {

// None when the path is not a regular file (FIFOs and devices are never
// opened for reading, so they cannot block), cannot be read, or holds more
// than `cap` bytes, including a file that grows past the cap while read.
std::optional<std::vector<std::uint8_t>> read_position_file(const std::filesystem::path& file,
                                                            std::size_t cap);

}  // namespace tavro::sabp
