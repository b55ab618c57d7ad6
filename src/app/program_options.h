#pragma once
// The program's own command line, read once, before anything else starts (no
// display, no session bus, no window): --help and --version answer on
// standard output and end the program, --automation is the test switch
// (shell/automation_mode.h), and any other option is refused with exit
// status 2. Arguments that are not options are let through and ignored: the
// program opens nothing named on its command line. "--" ends the options:
// nothing after it is one, --automation neither.
// Thread rules: call on the first thread, before any other starts.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavro::app {

// The status of a command line that asks for an option the program lacks.
inline constexpr int kUsageExitCode = 2;

enum class OptionsAnswer { kRun, kHelp, kVersion, kRefused };

struct OptionsVerdict {
  OptionsAnswer answer = OptionsAnswer::kRun;
  std::string refused;  // the option refused, as given
  bool automation = false;  // --automation was among the options
};

// Reads the arguments after the program's name; the first of --help,
// --version and an unknown option decides, as with the usual tools.
OptionsVerdict read_options(std::span<const char* const> args);
// The same over the process's own arguments, its name first.
OptionsVerdict read_command_line(int argc, const char* const* argv);

std::string help_text();
std::string version_text();
std::string refusal_text(std::string_view option);

// Answers the command line as above; the status to end the program with now,
// or nothing when it is to run.
std::optional<int> answer_options(const OptionsVerdict& verdict);

}  // namespace tavro::app
