/*
 * Reads the program's own options and answers --help, --version or an unknown option before
 * anything else runs. read_options walks the arguments once against kOptions and stops at "--" or
 * at the first option whose answer is not kRun. read_command_line drops the program's name first.
 * answer_options turns the verdict into an exit status, writing the help, version or refusal text
 * as it goes.
 */
#include "app/program_options.h"

#include <cstdio>

#include "base/product.h"
#include "shell/automation_mode.h"

namespace tavro::app {
namespace {

// name is matched exactly against an argument, answer is what a match yields, and help may span
// lines split at '\n'.
struct Option {
  std::string_view name;
  OptionsAnswer answer;
  std::string_view help;
};

// The options --help lists, in its order; the manual page's OPTIONS section
// names the same ones.
constexpr Option kOptions[] = {
    {"--help", OptionsAnswer::kHelp, "show this help and end"},
    {"--version", OptionsAnswer::kVersion, "show the program's name and version and end"},
    {shell::kAutomationSwitch, OptionsAnswer::kRun,
     "for automated tests only: let WebDriver drive the window and\n"
     "read the test variables that the manual page names"},
};

// The command's name as used in the usage line, the refusal text and the manual page reference.
constexpr std::string_view kCommand = "tavro-books";

// An option is echoed back to a terminal: its control characters are not.
std::string printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes below 0x20 and 0x7f become '?', while bytes from 0x80 pass, so UTF-8 names survive;
    // "--x\x1b[2J" prints as "--x?[2J".
    out += byte < 0x20 || byte == 0x7f ? '?' : c;
  }
  return out;
}

bool write_all(std::FILE* stream, const std::string& text) {
  // True only when every byte was written and the flush succeeded, so --help into a closed stream
  // ends with status 1.
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

}  // namespace

OptionsVerdict read_options(std::span<const char* const> args) {
  OptionsVerdict verdict;
  for (std::string_view arg : args) {
    if (arg == "--") break;
    // "foo" and "-" are skipped, while "-x" (two bytes, leading '-') goes on to be refused.
    if (arg.size() < 2 || arg[0] != '-') continue;  // not an option ("-" neither)
    const Option* known = nullptr;
    for (const Option& option : kOptions) {
      // Matching is exact: no abbreviations and no "--name=value" forms.
      if (option.name == arg) known = &option;
    }
    if (!known) {
      // The first unknown option decides: "--automation --bogus --help" is refused with "--bogus",
      // and later arguments are never read.
      verdict.answer = OptionsAnswer::kRefused;
      verdict.refused = arg;
      return verdict;
    }
    // --help and --version end the scan at once.
    if (known->answer != OptionsAnswer::kRun) {
      verdict.answer = known->answer;
      return verdict;
    }
    if (arg == shell::kAutomationSwitch) verdict.automation = true;
  }
  return verdict;
}

OptionsVerdict read_command_line(int argc, const char* const* argv) {
  // With argc 0 the span is empty; otherwise argv[0], the program's name, is left out.
  return read_options(std::span(argv, static_cast<std::size_t>(argc)).subspan(argc > 0 ? 1 : 0));
}

std::string help_text() {
  std::string text = "Usage: " + std::string(kCommand) + " [OPTION]\n" + kProductName +
                     " plays the audiobooks in your folders and keeps your place in\n"
                     "every book. The library folders are chosen in its window; started again\n"
                     "while it runs, it brings that window to the front.\n\nOptions:\n";
  constexpr std::size_t kColumn = 16;
  for (const Option& option : kOptions) {
    std::string line = "  " + std::string(option.name);
    // Names are padded to column 16, so "  --version" (11 characters) gets 5 spaces before its
    // help.
    line.resize(kColumn, ' ');
    // Each '\n' in the help starts a new line indented 16 spaces, keeping the help text in one
    // column.
    for (char c : option.help) line += c == '\n' ? "\n" + std::string(kColumn, ' ') : std::string(1, c);
    text += line + "\n";
  }
  return text + "\nSee the manual page " + std::string(kCommand) + "(1).\n";
}

std::string version_text() { return std::string(kProductName) + " " + kVersion + "\n"; }

std::string refusal_text(std::string_view option) {
  return std::string(kCommand) + ": unknown option '" + printable(option) + "'\nTry '" + std::string(kCommand) +
         " --help' for the options.\n";
}

std::optional<int> answer_options(const OptionsVerdict& verdict) {
  switch (verdict.answer) {
    case OptionsAnswer::kRun:
      return std::nullopt;
    case OptionsAnswer::kHelp:
      return write_all(stdout, help_text()) ? 0 : 1;
    case OptionsAnswer::kVersion:
      return write_all(stdout, version_text()) ? 0 : 1;
    case OptionsAnswer::kRefused:
      // Whether or not the refusal could be written, the status stays kUsageExitCode.
      write_all(stderr, refusal_text(verdict.refused));
      return kUsageExitCode;
  }
  return std::nullopt;
}

}  // namespace tavro::app
