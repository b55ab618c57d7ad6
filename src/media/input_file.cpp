/*
 * Opens a path as a read-only regular file and serves positioned reads from its descriptor.
 * open_regular records the length at open time. read_some loops pread until the span is full, the
 * file ends or an error occurs. read_exact accepts only a full count.
 */
#include "media/input_file.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro::media {

std::optional<InputFile> InputFile::open_regular(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type
  // check below then turns it away.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  // A negative size is turned away along with any non-regular file.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
  return InputFile(std::move(fd), static_cast<std::uint64_t>(st.st_size));
}

std::optional<std::size_t> InputFile::read_some(std::uint64_t offset, std::span<std::byte> out) const {
  // An offset beyond off_t's range reads as end of file and gives 0.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return std::size_t{0};
  std::size_t done = 0;
  while (done < out.size()) {
    const std::uint64_t at = offset + done;
    if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) break;
    const ssize_t got = ::pread(fd_.get(), out.data() + done, out.size() - done, static_cast<off_t>(at));
    if (got < 0) {
      // A read interrupted by a signal is retried.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    // End of file returns the partial count gathered so far.
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool InputFile::read_exact(std::uint64_t offset, std::span<std::byte> out) const {
  const auto got = read_some(offset, out);
  return got && *got == out.size();
}

}  // namespace tavro::media
