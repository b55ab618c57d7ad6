// read_file_bytes: the whole content of a regular file, or nullopt when it
// is missing, not a regular file, or cannot be read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tavro::records {

std::optional<std::string> read_file_bytes(const std::filesystem::path& file);

}  // namespace tavro::records
