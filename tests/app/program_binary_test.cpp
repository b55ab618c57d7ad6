// The built program itself: what its executable exports, how it stops when
// there is no display to open, and how it answers its options from a
// terminal, with or without a display.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/file_bytes.h"
#include "base/product.h"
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

// An environment with nothing but a home of its own and the sanitizers'
// settings, plus `extra`.
std::vector<std::string> home_env(const fixtures::TempFolder& home, std::vector<std::string> extra = {}) {
  std::vector<std::string> env{"HOME=" + home.path().string()};
  for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    for (std::string& e : inherited(name)) env.push_back(std::move(e));
  }
  for (std::string& e : extra) env.push_back(std::move(e));
  return env;
}

// The environment of a start from a terminal: a home of its own and the
// sanitizers' settings, plus `extra`.
std::vector<std::string> terminal_env(const fixtures::TempFolder& home, std::vector<std::string> extra = {}) {
  extra.insert(extra.begin(), {"XDG_DATA_HOME=" + (home.path() / "data").string(),
                               "XDG_RUNTIME_DIR=" + home.path().string(), "LANG=C.UTF-8"});
  return home_env(home, std::move(extra));
}

// Everything under `folder`, as paths relative to it.
std::vector<std::string> contents(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    found.push_back(entry.path().lexically_relative(folder).string());
  }
  return found;
}

// A start that cannot open a display says so and ends having made nothing:
// no data folder, and no ~/.cache, which GLib makes in place of an unset
// XDG_RUNTIME_DIR once anything asks for that folder.
TEST(ProgramStart, WithoutADisplayStopsWithTheStartErrorHavingMadeNothing) {
  struct Row {
    std::string name;
    bool from_terminal;
    std::vector<std::string> extra;
  };
  const std::vector<Row> rows = {
      {"from a terminal", true, {}},
      {"with only a home", false, {}},
      {"with a display named that no server answers", false, {"DISPLAY=:65000", "WAYLAND_DISPLAY=tavro-none"}},
  };
  for (const Row& row : rows) {
    fixtures::TempFolder home;
    ProgramRun run =
        run_program({TAVRO_PROGRAM}, row.from_terminal ? terminal_env(home, row.extra) : home_env(home, row.extra));
    EXPECT_EQ(run.code, 1) << row.name;
    EXPECT_EQ(run.out, "error while running TAVRO Books: cannot open display\n") << row.name;
    EXPECT_THAT(contents(home.path()), ::testing::IsEmpty()) << row.name;
  }
}

const std::string kStartError = "error while running TAVRO Books: cannot open display\n";
const std::string kRefusedBogus =
    "tavro-books: unknown option '--bogus'\nTry 'tavro-books --help' for the options.\n";

struct OptionsRow {
  std::vector<std::string> args;
  int code;
  // The whole output, or (when `starts` is set) how it begins.
  std::string out;
  bool starts = false;
};

// Each command line without a display and with one named that no server
// answers: the options answer alike and never reach for it; only a start
// stops at it. No data folder is made for an option's answer either.
TEST(ProgramOptions, AnswerBeforeAnyDisplayIsOpened) {
  const std::string version = std::string(kProductName) + " " + kVersion + "\n";
  const std::vector<OptionsRow> rows = {
      {{"--version"}, 0, version},
      {{"--help"}, 0, "Usage: tavro-books [OPTION]\n", true},
      {{"--automation", "--version"}, 0, version},
      {{"--version", "--bogus"}, 0, version},
      {{"/some/folder", "--help"}, 0, "Usage: tavro-books [OPTION]\n", true},
      {{"--bogus"}, 2, kRefusedBogus},
      {{"--bogus", "--version"}, 2, kRefusedBogus},
      {{"-h"}, 2, "tavro-books: unknown option '-h'\nTry 'tavro-books --help' for the options.\n"},
      {{"--versio"}, 2, "tavro-books: unknown option '--versio'\nTry 'tavro-books --help' for the options.\n"},
      {{"--version=1"}, 2, "tavro-books: unknown option '--version=1'\nTry 'tavro-books --help' for the options.\n"},
      {{"--display=:0"}, 2,
       "tavro-books: unknown option '--display=:0'\nTry 'tavro-books --help' for the options.\n"},
      {{"--\x1b[31m"}, 2, "tavro-books: unknown option '--?[31m'\nTry 'tavro-books --help' for the options.\n"},
      // Not options: the program starts, and stops at the display.
      {{"--", "--version"}, 1, kStartError},
      {{"/some/folder", "-"}, 1, kStartError},
      {{"--automation"}, 1, kStartError},
  };
  const std::vector<std::vector<std::string>> displays = {{}, {"DISPLAY=:65000", "WAYLAND_DISPLAY=tavro-none"}};
  for (const std::vector<std::string>& display : displays) {
    for (const OptionsRow& row : rows) {
      fixtures::TempFolder home;
      std::vector<std::string> argv{TAVRO_PROGRAM};
      argv.insert(argv.end(), row.args.begin(), row.args.end());
      ProgramRun run = run_program(argv, terminal_env(home, display));
      std::string named = ::testing::PrintToString(row.args) + (display.empty() ? " without a display" : " with one");
      EXPECT_EQ(run.code, row.code) << named << ": " << run.out;
      if (row.code == 1) continue;  // the display's own words differ
      if (row.starts) {
        EXPECT_THAT(run.out, ::testing::StartsWith(row.out)) << named;
      } else {
        EXPECT_EQ(run.out, row.out) << named;
      }
      EXPECT_FALSE(std::filesystem::exists(home.path() / "data")) << named << ": made the data folder";
    }
  }
}

// The names of the options listed in `text`: the first word of each line
// that starts with two spaces and "--".
std::set<std::string> help_options(const std::string& text) {
  std::set<std::string> names;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  --", 0) == 0) names.insert(line.substr(2, line.find(' ', 2) - 2));
  }
  return names;
}

// The options of the manual page's OPTIONS section: each ".B \-\-name"
// line after a ".TP", with the page's escapes undone.
std::set<std::string> manual_options(const std::string& page) {
  std::set<std::string> names;
  std::istringstream lines(page);
  bool in_options = false;
  bool after_tp = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".SH", 0) == 0) in_options = line == ".SH OPTIONS";
    if (in_options && after_tp && line.rfind(".B \\-\\-", 0) == 0) {
      std::string name;
      for (std::size_t at = 3; at < line.size(); ++at) {
        if (line[at] != '\\') name += line[at];
      }
      names.insert(name);
    }
    after_tp = line == ".TP";
  }
  return names;
}

TEST(ProgramOptions, HelpAndTheManualPageNameTheSameOptions) {
  fixtures::TempFolder home;
  ProgramRun run = run_program({TAVRO_PROGRAM, "--help"}, terminal_env(home));
  ASSERT_EQ(run.code, 0) << run.out;
  std::optional<std::string> page = read_file_bytes(TAVRO_MANUAL_PAGE);
  ASSERT_TRUE(page.has_value());
  const std::set<std::string> listed = help_options(run.out);
  EXPECT_THAT(listed, ::testing::IsSupersetOf({"--help", "--version"})) << run.out;
  EXPECT_EQ(listed, manual_options(*page)) << run.out;
}

}  // namespace
}  // namespace tavro::app
