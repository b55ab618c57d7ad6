#include "updater/executable_install.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>

#include "base/errno_text.h"
#include "base/product.h"
#include "base/unique_fd.h"

namespace tavro::updater {
namespace {

std::string folder_of(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

// Temporary files of this target's installs: "." + its name + ".update-"
// and the six characters mkostemp fills in.
std::string temp_prefix(const std::filesystem::path& target) { return "." + target.filename().string() + ".update-"; }

// Keeps one install's cleaning from taking the file another install of this
// process has just made and not yet locked.
std::mutex& temp_mutex() {
  static std::mutex m;
  return m;
}

// Removes what installs that were killed left beside the target. Each
// install holds a lock on its own temporary file from its making to its
// rename, so a file whose lock can be taken is nobody's any more.
// REQUIRES: temp_mutex() held.
void remove_leftovers(const std::filesystem::path& target) {
  const std::string prefix = temp_prefix(target);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder_of(target), ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    const UniqueFd fd(::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlink(it->path().c_str());
  }
}

tavro::Status refused_folder(const std::filesystem::path& target, int err) {
  return tavro::Status::Fail("The update can't be installed: the program's folder " + folder_of(target) +
                             " can't be written to (" + errno_text(err) + ")");
}

// Makes the install's temporary file from `pattern` (its name filled in)
// and locks it; -1 with errno set when it cannot be made. A cleaner of
// another process may take the lock between the making and the locking and
// remove the file: the name then no longer leads to the locked file, and
// another is made.
int make_locked_temp(std::string& pattern) {
  const std::string blank = pattern;
  for (;;) {
    pattern = blank;
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    ::flock(fd, LOCK_EX);
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && ::stat(pattern.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      return fd;
    }
    ::close(fd);
  }
}

}  // namespace

void remove_update_leftovers(const std::filesystem::path& target) {
  if (target.empty()) return;
  std::lock_guard lock(temp_mutex());
  remove_leftovers(target);
}

tavro::Result<std::filesystem::path> read_own_executable() {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return tavro::Error{"the program's own file could not be found (" + ec.message() + ")"};
  return path;
}

std::string system_package_refusal() {
  return std::string(kProductName) +
         " came with the system's packages, so its updates come with them too: update it through the system's "
         "software updates or package manager";
}

bool installed_by_system(const std::filesystem::path& target) {
  const std::filesystem::path path = target.lexically_normal();
  auto part = path.begin();
  if (part == path.end() || *part != "/") return false;
  if (++part == path.end() || *part != "usr") return false;
  return ++part != path.end() && *part != "local";
}

tavro::Status check_install_folder(const std::filesystem::path& target) {
  if (installed_by_system(target)) return tavro::Status::Fail(system_package_refusal());
  if (::access(folder_of(target).c_str(), W_OK | X_OK) != 0) return refused_folder(target, errno);
  return tavro::Status::Ok();
}

tavro::Status install_executable(const std::filesystem::path& target, std::span<const std::uint8_t> bytes) {
  if (auto folder = check_install_folder(target); !folder) return folder;
  std::string temp = (std::filesystem::path(folder_of(target)) / (temp_prefix(target) + "XXXXXX")).string();
  int fd = -1;
  {
    std::lock_guard lock(temp_mutex());
    remove_leftovers(target);
    // Locked until the file is renamed or removed: it is in use.
    fd = make_locked_temp(temp);
    if (fd < 0) return refused_folder(target, errno);
  }
  int err = write_all(fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  if (!err && ::fsync(fd) != 0) err = errno;
  if (!err && ::fchmod(fd, 0755) != 0) err = errno;
  // Only a whole, synced file is ever renamed over the program, and still
  // under its lock, so no cleaner can take it before.
  if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    ::close(fd);
    return tavro::Status::Fail("The update can't be installed: writing " + target.string() + " failed (" +
                               errno_text(err) + ")");
  }
  // The file is synced and in place: a failed close loses nothing.
  ::close(fd);
  int folder_fd = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    // The rename is done; a failed folder sync cannot undo it, so it is only tried.
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return tavro::Status::Ok();
}

}  // namespace tavro::updater
