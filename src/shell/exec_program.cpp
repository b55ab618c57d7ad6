#include "shell/exec_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tavro::shell {

void exec_program(const std::filesystem::path& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  std::string fallback = program.string();
  if (argv.empty()) argv.push_back(fallback.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  ::execv(program.c_str(), argv.data());
  std::fprintf(stderr, "restart: %s could not be started: %s\n", program.c_str(), std::strerror(errno));
  std::fflush(nullptr);
  ::_exit(1);
}

}  // namespace tavro::shell
