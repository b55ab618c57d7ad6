// The one reader of the program's command line, and automation mode as the
// program derives it from what that reader found and from TAVRO_AUTOMATION.

#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/program_options.h"
#include "shell/automation_mode.h"

namespace tavro::app {
namespace {

// Sets TAVRO_AUTOMATION for one row (nullptr: unset), and puts back what the
// test started with.
class AutomationVariable {
 public:
  AutomationVariable() {
    if (const char* value = ::getenv(kName)) kept_ = value;
  }
  ~AutomationVariable() { set(kept_ ? kept_->c_str() : nullptr); }
  void set(const char* value) {
    if (value) {
      ::setenv(kName, value, 1);
    } else {
      ::unsetenv(kName);
    }
  }

 private:
  static constexpr char kName[] = "TAVRO_AUTOMATION";
  std::optional<std::string> kept_;
};

TEST(ProgramOptions, AutomationModeComesFromTheOptionOrTheEnvironmentOnly) {
  struct Row {
    const char* name;
    std::vector<const char*> args;
    const char* variable;  // TAVRO_AUTOMATION, or nullptr for unset
    OptionsAnswer answer;
    bool automation;
  };
  const Row rows[] = {
      {"nothing asked", {}, nullptr, OptionsAnswer::kRun, false},
      {"the option", {"--automation"}, nullptr, OptionsAnswer::kRun, true},
      {"the option after a plain argument", {"/some/folder", "--automation"}, nullptr, OptionsAnswer::kRun, true},
      {"the option before --", {"--automation", "--", "x"}, nullptr, OptionsAnswer::kRun, true},
      {"a plain argument after --", {"--", "--automation"}, nullptr, OptionsAnswer::kRun, false},
      {"after -- nothing answers either", {"--", "--automation", "--help"}, nullptr, OptionsAnswer::kRun, false},
      {"a longer word is refused", {"--automation=1"}, nullptr, OptionsAnswer::kRefused, false},
      {"the variable at 1", {}, "1", OptionsAnswer::kRun, true},
      {"the variable at 1, with --", {"--", "x"}, "1", OptionsAnswer::kRun, true},
      {"the variable at another value", {"--", "--automation"}, "yes", OptionsAnswer::kRun, false},
      {"the variable empty", {}, "", OptionsAnswer::kRun, false},
  };
  AutomationVariable variable;
  for (const Row& row : rows) {
    variable.set(row.variable);
    const OptionsVerdict verdict = read_options(row.args);
    EXPECT_EQ(verdict.answer, row.answer) << row.name;
    EXPECT_EQ(shell::automation_mode(verdict.automation), row.automation) << row.name;
  }
}

}  // namespace
}  // namespace tavro::app
