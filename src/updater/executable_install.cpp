#include "updater/executable_install.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <system_error>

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
// install holds a lock on its own temporary file while it writes it, so a
// file whose lock can be taken is nobody's any more.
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

}  // namespace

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
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return refused_folder(target, errno);
    // Held until the file is renamed or removed: it is in use.
    ::flock(fd, LOCK_EX);
  }
  int err = write_all(fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  if (!err && ::fsync(fd) != 0) err = errno;
  if (!err && ::fchmod(fd, 0755) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  // Only a whole, synced file is ever renamed over the program.
  if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    return tavro::Status::Fail("The update can't be installed: writing " + target.string() + " failed (" +
                               errno_text(err) + ")");
  }
  int folder_fd = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    // The rename is done; a failed folder sync cannot undo it, so it is only tried.
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return tavro::Status::Ok();
}

}  // namespace tavro::updater
