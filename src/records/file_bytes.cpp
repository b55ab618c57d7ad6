/*
 * Reads a regular file to its end in 64 KiB chunks, using the file's size only to reserve space.
 */
#include "records/file_bytes.h"

#include <fstream>
#include <system_error>

namespace tavro::records {

std::optional<std::string> read_file_bytes(const std::filesystem::path& file) {
  std::error_code ec;
  // FIFOs and devices could block or never end.
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes;
  auto size = std::filesystem::file_size(file, ec);
  if (!ec) bytes.reserve(static_cast<std::size_t>(size));
  char buf[65536];
  // read fails on the last partial chunk, so gcount is what picks up its bytes.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    bytes.append(buf, static_cast<std::size_t>(in.gcount()));
  }
  // Only a real read error is refused. Reaching the end of the file is not.
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace tavro::records
