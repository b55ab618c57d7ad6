#include "shell/inherited_children.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "guard/guarded_thread.h"

namespace tavro::shell {
namespace {

pid_t parent_of(const char* pid) { return parent_pid_in(std::string("/proc/") + pid + "/stat"); }

}  // namespace

// Read with plain calls: a stream buffer throws out of its read when the
// read fails (ESRCH once the process has ended meanwhile), and that ended
// the program at start. The command name before the parent is in
// parentheses and may itself hold blanks or parentheses.
pid_t parent_pid_in(const std::filesystem::path& stat_file) {
  const int fd = ::open(stat_file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  char buffer[4096];  // one line of a few hundred bytes, made whole by one read
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (got <= 0) return -1;
  const std::string stat(buffer, static_cast<std::size_t>(got));
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 1));
  char state = 0;
  pid_t parent = -1;
  rest >> state >> parent;
  return parent;
}

void reap_inherited_children() {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (!proc) return;
  pid_t self = ::getpid();
  while (dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    if (parent_of(entry->d_name) == self) children.push_back(static_cast<pid_t>(std::atoi(entry->d_name)));
  }
  ::closedir(proc);
  for (pid_t child : children) {
    guard::start_guarded_thread("reaper", [child] {
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
}

}  // namespace tavro::shell
