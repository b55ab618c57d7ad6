#include "updater/executable_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/product.h"
#include "base/unique_fd.h"

namespace tavro::updater {
namespace {

std::string folder_of(const std::filesystem::path& target) {
  std::filesystem::path folder = target.parent_path();
  return folder.empty() ? std::string(".") : folder.string();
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
  std::string temp = (std::filesystem::path(folder_of(target)) / ("." + target.filename().string() + ".update-XXXXXX"))
                         .string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return refused_folder(target, errno);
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
