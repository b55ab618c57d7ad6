#include "records/refused_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "base/file_bytes.h"
#include "base/unique_fd.h"

namespace tavro::records {
namespace {

// Creates `copy` only when no file has that name; true when the whole text
// is in it. A copy cut short is removed again.
bool write_new_file(const std::filesystem::path& copy, std::string_view bytes, bool& name_taken) {
  const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  name_taken = fd < 0 && errno == EEXIST;
  if (fd < 0) return false;
  const bool written = write_all(fd, bytes) == 0;
  const bool closed = ::close(fd) == 0;
  if (written && closed) return true;
  std::error_code ignored;
  std::filesystem::remove(copy, ignored);
  return false;
}

}  // namespace

std::filesystem::path refused_copy_path(const std::filesystem::path& file, unsigned n) {
  std::filesystem::path copy = file;
  copy += ".bad";
  if (n > 0) copy += "." + std::to_string(n);
  return copy;
}

std::filesystem::path keep_refused_file(const std::filesystem::path& file, std::string_view bytes) {
  for (unsigned n = 0; n < kMaxRefusedCopies; ++n) {
    const std::filesystem::path copy = refused_copy_path(file, n);
    bool name_taken = false;
    if (write_new_file(copy, bytes, name_taken)) return copy;
    if (!name_taken) return {};  // the folder cannot take a copy at all
    // Refused again at a later start with nothing saved in between: the
    // copy made then is enough.
    if (std::optional<std::string> old = read_file_bytes(copy, bytes.size()); old && *old == bytes) return copy;
  }
  return {};
}

std::filesystem::path move_refused_file(const std::filesystem::path& file) {
  for (unsigned n = 0; n < kMaxRefusedCopies; ++n) {
    const std::filesystem::path copy = refused_copy_path(file, n);
    // link() takes only a free name, so no kept copy is overwritten.
    if (::link(file.c_str(), copy.c_str()) == 0) {
      ::unlink(file.c_str());
      return copy;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

void keep_refused_file(const std::filesystem::path& file) {
  if (std::optional<std::string> bytes = read_file_bytes(file)) keep_refused_file(file, *bytes);
}

}  // namespace tavro::records
