// read_file_bytes: the whole content of a small regular file, under a size
// cap; nothing when the file is missing, not a regular file, larger than the
// cap (also when it grows past the cap while read), or cannot be read.
// FIFOs and devices are never read, so a read can neither block on one nor
// run without end. Stateless; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tavro {

std::optional<std::string> read_file_bytes(const std::filesystem::path& file, std::size_t cap = SIZE_MAX);

}  // namespace tavro
