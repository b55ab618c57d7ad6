/*
 * Carries out the part-file write: open creates the part file, or appends to it, with the caller's
 * mode; append writes the bytes; finish syncs and closes; put_in_place renames over the target and
 * syncs its folder. Each step returns 0 or an errno, and commit stops at the first error. One
 * process-wide observer pointer is read at each durable step.
 */
#include "base/part_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace tavro {
namespace {

// Null means no observer; atomic, so any writing thread reads it with a plain load.
std::atomic<DurableObserver> g_observer{nullptr};

void observe(DurableStep step, const std::filesystem::path& path) {
  if (DurableObserver observer = g_observer.load(std::memory_order_acquire)) observer(step, path);
}

}  // namespace

void set_durable_observer(DurableObserver observer) { g_observer.store(observer, std::memory_order_release); }

void sync_folder(const std::filesystem::path& folder) {
  // A target with no folder part, such as "a.json", has an empty parent, which stands for the
  // working folder.
  const std::filesystem::path name = folder.empty() ? std::filesystem::path(".") : folder;
  const UniqueFd fd(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failed open or sync is dropped, and only a sync that succeeds is reported.
  if (fd.valid() && ::fsync(fd.get()) == 0) observe(DurableStep::kFolderSynced, name);
}

int PartFile::open(const std::filesystem::path& part, const std::filesystem::path& target, const PartOptions& options,
                   PartFile& file) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (options.append ? O_APPEND : O_TRUNC) |
                    (options.no_follow ? O_NOFOLLOW : 0);
  const auto mode = static_cast<mode_t>(options.mode);
  UniqueFd fd(::open(part.c_str(), flags, mode));
  if (!fd.valid()) return errno;
  // An older part file keeps its old bits through O_CREAT.
  if (::fchmod(fd.get(), mode) != 0) return errno;
  // The fields are set only after open and fchmod both succeeded.
  file.fd_ = std::move(fd);
  file.part_ = part;
  file.target_ = target;
  return 0;
}

int PartFile::append(std::string_view bytes) { return fd_.valid() ? write_all(fd_.get(), bytes) : EBADF; }

int PartFile::commit() {
  if (const int err = finish()) return err;
  return put_in_place();
}

int PartFile::finish() {
  if (!fd_.valid()) return EBADF;
  int err = ::fsync(fd_.get()) == 0 ? 0 : errno;
  if (err == 0) observe(DurableStep::kFileSynced, part_);
  // The last error of a write may only show at the close.
  if (const int closed = close(); err == 0) err = closed;
  return err;
}

int PartFile::put_in_place() {
  if (::rename(part_.c_str(), target_.c_str()) != 0) return errno;
  observe(DurableStep::kRenamed, target_);
  sync_folder(target_.parent_path());
  return 0;
}

int PartFile::close() {
  if (!fd_.valid()) return 0;
  return ::close(fd_.release()) == 0 ? 0 : errno;
}

std::filesystem::path part_path_for(const std::filesystem::path& target) {
  // "/lib/a.json" gives "/lib/.a.json.part".
  return target.parent_path() / ("." + target.filename().string() + ".part");
}

}  // namespace tavro
