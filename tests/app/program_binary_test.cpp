// The built program itself: what its executable exports, and how it stops
// when there is no display to open.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/temp_folder.h"

namespace tavro::app {
namespace {

struct ProgramRun {
  int code = -1;
  std::string out;
};

// Runs `argv` with `env` as its whole environment; standard output and
// standard error are collected together.
ProgramRun run_program(std::vector<std::string> argv, std::vector<std::string> env) {
  ProgramRun run;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return run;
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fds[1], 1);
    ::dup2(pipe_fds[1], 2);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) run.out.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::vector<std::string> inherited(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::vector<std::string>{std::string(name) + "=" + value} : std::vector<std::string>{};
}

TEST(ProgramBinary, ExportsOnlyItsOwnFunctions) {
  // A shared library that binds to the program's copy of a library template
  // runs the program's instrumented code on its own objects.
  ProgramRun nm = run_program({"/usr/bin/nm", "-D", "--defined-only", "-C", TAVRO_PROGRAM}, inherited("PATH"));
  ASSERT_EQ(nm.code, 0) << nm.out;
  std::vector<std::string> foreign;
  std::size_t own = 0;
  std::size_t at = 0;
  while (at < nm.out.size()) {
    std::size_t end = nm.out.find('\n', at);
    if (end == std::string::npos) end = nm.out.size();
    const std::string line = nm.out.substr(at, end - at);
    at = end + 1;
    // "<address> <kind> <name>": functions are T, t, W or w.
    if (line.size() < 20 || std::string("TtWw").find(line[17]) == std::string::npos) continue;
    const std::string name = line.substr(19);
    if (name.rfind("tavro::", 0) == 0) {
      ++own;
    } else {
      foreign.push_back(name);
    }
  }
  EXPECT_GT(own, 0u) << "the crash log's backtraces name the program's own functions";
  EXPECT_TRUE(foreign.empty()) << foreign.size() << " other functions, the first: " << foreign.front();
}

TEST(ProgramStart, WithoutADisplayStopsWithTheStartError) {
  fixtures::TempFolder home;
  std::vector<std::string> env{"HOME=" + home.path().string(), "XDG_DATA_HOME=" + (home.path() / "data").string(),
                               "XDG_RUNTIME_DIR=" + home.path().string(), "LANG=C.UTF-8"};
  for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    for (std::string& e : inherited(name)) env.push_back(std::move(e));
  }
  ProgramRun run = run_program({TAVRO_PROGRAM}, env);
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "error while running TAVRO Books: cannot open display\n");
}

}  // namespace
}  // namespace tavro::app
