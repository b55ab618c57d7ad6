#include "pcclient/book_folder_save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/unique_fd.h"
#include "pcclient/io_error.h"

namespace tavro::pcclient {

std::filesystem::path part_path(const std::filesystem::path& target) {
  return target.parent_path() / ("." + target.filename().string() + ".part");
}

Status save_in_book_folder(const std::filesystem::path& target, std::string_view bytes) {
  const std::filesystem::path part = part_path(target);
  UniqueFd fd(::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd.valid()) return Status::Fail(io_error_text(errno));
  int err = write_all(fd.get(), bytes);
  if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
  if (::close(fd.release()) != 0 && err == 0) err = errno;
  // Never rename a short or unsynced file over the old one.
  if (err == 0 && ::rename(part.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(part.c_str());
    return Status::Fail(io_error_text(err));
  }
  // Makes the rename itself durable; a failure here cannot be undone.
  const UniqueFd folder(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) ::fsync(folder.get());
  return Status::Ok();
}

}  // namespace tavro::pcclient
