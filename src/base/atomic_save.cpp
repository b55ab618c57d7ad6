#include "base/atomic_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "base/unique_fd.h"

namespace tavro {
namespace {

// Makes the rename itself durable; a failure here cannot be undone, so it is
// only tried.
void sync_folder(const std::filesystem::path& folder) {
  const UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

std::filesystem::path unique_temp_path_for(const std::filesystem::path& target) {
  static std::atomic<std::uint64_t> counter{0};
  std::filesystem::path temp = target;
  temp += "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
  return temp;
}

// Writes and syncs the whole temporary file; a partial one is never kept.
Status write_temp(const std::filesystem::path& temp, std::string_view bytes, unsigned mode) {
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode)));
  if (!fd.valid()) return Status::Fail(errno_text(errno));
  // An older temp file keeps its old bits through O_CREAT.
  Status status = ::fchmod(fd.get(), static_cast<mode_t>(mode)) == 0 ? Status::Ok()
                                                                     : Status::Fail(errno_text(errno));
  if (status.ok()) {
    if (const int err = write_all(fd.get(), bytes)) status = Status::Fail(errno_text(err));
  }
  if (status.ok() && ::fsync(fd.get()) != 0) status = Status::Fail(errno_text(errno));
  Status closed = fd.close();
  if (status.ok()) status = std::move(closed);
  if (!status.ok()) {
    // Never rename a short or unsynced file over the old one.
    ::unlink(temp.c_str());
    return status;
  }
  return Status::Ok();
}

}  // namespace

std::filesystem::path temp_path_for(const std::filesystem::path& target) {
  std::filesystem::path tmp = target;
  tmp.replace_extension("tmp");
  return tmp;
}

Status atomic_save(const std::filesystem::path& target, std::string_view bytes, unsigned mode, TempName temp) {
  const std::filesystem::path tmp = temp == TempName::kFixed ? temp_path_for(target) : unique_temp_path_for(target);
  if (Status written = write_temp(tmp, bytes, mode); !written.ok()) return written;
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    // A fixed temporary file stays for the next save to overwrite; a unique
    // one would never be found again.
    if (temp == TempName::kUnique) ::unlink(tmp.c_str());
    return Status::Fail(errno_text(err));
  }
  sync_folder(target.parent_path());
  return Status::Ok();
}

}  // namespace tavro
