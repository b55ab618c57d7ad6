#include "base/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/unique_fd.h"

namespace tavro {

std::optional<std::string> read_file_bytes(const std::filesystem::path& file, std::size_t cap) {
  // Devices and FIFOs are never opened. The open is non-blocking and the
  // type is tested again on the descriptor, so a FIFO swapped in after the
  // first test can neither hang the reader nor be read.
  struct stat before {};
  if (::stat(file.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) return std::nullopt;
  const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > cap) return std::nullopt;

  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    const auto got = static_cast<std::size_t>(n);
    if (got > cap - bytes.size()) return std::nullopt;
    bytes.append(buf, got);
  }
  return bytes;
}

}  // namespace tavro
