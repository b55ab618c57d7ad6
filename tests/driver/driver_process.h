#pragma once
// DriverProcess: the headless driver run as a child process with its own
// XDG_DATA_HOME and HOME, spoken to line by line through pipes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavro::driver::testing {

class DriverProcess {
 public:
  // `env` is added to a minimal environment (PATH, XDG_DATA_HOME, HOME);
  // `program` is the driver build unless a test runs a copy of it.
  DriverProcess(const std::filesystem::path& xdg_data_home, const std::filesystem::path& home,
                std::map<std::string, std::string> env = {},
                const std::filesystem::path& program = TAVRO_BOOKS_DRIVER) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    env["XDG_DATA_HOME"] = xdg_data_home.string();
    env["HOME"] = home.string();
    if (const char* path = std::getenv("PATH")) env["PATH"] = path;
    std::string program_text = program.string();
    std::vector<std::string> texts;
    for (const auto& [k, v] : env) texts.push_back(k + "=" + v);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      std::vector<char*> envp;
      for (std::string& t : texts) envp.push_back(t.data());
      envp.push_back(nullptr);
      char* argv[] = {program_text.data(), nullptr};
      ::execve(argv[0], argv, envp.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_child_ = in[1];
    from_child_ = out[0];
  }
  ~DriverProcess() {
    close_input();
    if (pid_ > 0 && !exit_code_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (from_child_ >= 0) ::close(from_child_);
  }
  DriverProcess(const DriverProcess&) = delete;
  DriverProcess& operator=(const DriverProcess&) = delete;

  bool started() const { return pid_ > 0 && to_child_ >= 0; }
  pid_t pid() const { return pid_; }

  void send(const std::string& line) {
    std::string data = line + "\n";
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
      ssize_t n = ::write(to_child_, p, left);
      if (n <= 0) return;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }

  // The next output line; nothing when the driver closed its output.
  std::optional<std::string> read_line() {
    for (;;) {
      auto nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      pollfd p{from_child_, POLLIN, 0};
      // A bound on the wait so a hung driver fails the test instead of hanging it.
      if (::poll(&p, 1, 120'000) <= 0) return std::nullopt;
      char chunk[4096];
      ssize_t n = ::read(from_child_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  std::optional<std::string> call(const std::string& line) {
    send(line);
    return read_line();
  }

  void close_input() {
    if (to_child_ >= 0) ::close(to_child_);
    to_child_ = -1;
  }

  // Closes the input and waits for the exit code (-1 when killed by a signal).
  int wait() {
    close_input();
    if (!exit_code_) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return *exit_code_;
  }

  // What is left on the output once the driver has ended.
  std::vector<std::string> rest() {
    std::vector<std::string> lines;
    while (auto line = read_line()) lines.push_back(*line);
    return lines;
  }

 private:
  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string buffer_;
  std::optional<int> exit_code_;
};

}  // namespace tavro::driver::testing
