#include "shell/automation_mode.h"

#include <cstdlib>
#include <cstring>

namespace tavro::shell {

bool automation_mode(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], kAutomationSwitch) == 0) return true;
  }
  const char* env = std::getenv("TAVRO_AUTOMATION");
  return env && std::strcmp(env, "1") == 0;
}

}  // namespace tavro::shell
