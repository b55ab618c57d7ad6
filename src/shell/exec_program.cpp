#include "shell/exec_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavro::shell {
namespace {

// Only the standard streams go on to the new program. Every other descriptor
// closes at the exec, so the web view's helper processes see their link to
// this process end and go, instead of lingering beside the new program's own.
void close_others_on_exec() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  DIR* fds = ::opendir("/proc/self/fd");
  if (!fds) return;
  while (dirent* entry = ::readdir(fds)) {
    int fd = std::atoi(entry->d_name);
    if (fd > 2 && fd != ::dirfd(fds)) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  ::closedir(fds);
}

}  // namespace

void exec_program(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  std::string fallback = program.string();
  if (argv.empty()) argv.push_back(fallback.data());
  argv.push_back(nullptr);
  // Not fflush(nullptr): that also takes the lock of stdin, which a thread
  // blocked reading it holds for good.
  std::fflush(stdout);
  std::fflush(stderr);
  close_others_on_exec();
  ::execv(program.c_str(), argv.data());
  std::fprintf(stderr, "restart: %s could not be started: %s\n", program.c_str(), std::strerror(errno));
  std::fflush(stderr);
  ::_exit(1);
}

}  // namespace tavro::shell
