#include "base/atomic_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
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

std::filesystem::path temp_path(const std::filesystem::path& target, TempName temp) {
  switch (temp) {
    case TempName::kFixed:
      return temp_path_for(target);
    case TempName::kUnique:
      return unique_temp_path_for(target);
    case TempName::kHiddenPart:
      return part_path_for(target);
  }
  return temp_path_for(target);
}

// Writes and syncs the whole temporary file; a partial one is never kept.
// 0 when written, else the errno that stopped it.
int write_temp(const std::filesystem::path& temp, std::string_view bytes, const SaveOptions& options) {
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (options.no_follow ? O_NOFOLLOW : 0);
  const auto mode = static_cast<mode_t>(options.mode);
  UniqueFd fd(::open(temp.c_str(), flags, mode));
  if (!fd.valid()) return errno;
  // An older temp file keeps its old bits through O_CREAT.
  int err = ::fchmod(fd.get(), mode) == 0 ? 0 : errno;
  if (err == 0) err = write_all(fd.get(), bytes);
  if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
  // The last error of a write may only show at the close.
  if (::close(fd.release()) != 0 && err == 0) err = errno;
  // Never rename a short or unsynced file over the old one.
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

}  // namespace

std::filesystem::path temp_path_for(const std::filesystem::path& target) {
  std::filesystem::path tmp = target;
  tmp.replace_extension("tmp");
  return tmp;
}

std::filesystem::path part_path_for(const std::filesystem::path& target) {
  return target.parent_path() / ("." + target.filename().string() + ".part");
}

int atomic_save_errno(const std::filesystem::path& target, std::string_view bytes, const SaveOptions& options) {
  const std::filesystem::path tmp = temp_path(target, options.temp);
  if (const int err = write_temp(tmp, bytes, options)) return err;
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    // A fixed temporary file stays for the next save to overwrite; any other
    // would never be found again, or would pass for a file half received.
    if (options.temp != TempName::kFixed) ::unlink(tmp.c_str());
    return err;
  }
  sync_folder(target.parent_path());
  return 0;
}

Status atomic_save(const std::filesystem::path& target, std::string_view bytes, const SaveOptions& options) {
  const int err = atomic_save_errno(target, bytes, options);
  return err == 0 ? Status::Ok() : Status::Fail(errno_text(err));
}

}  // namespace tavro
