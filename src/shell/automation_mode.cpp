/*
 * The switch wins; otherwise the variable must be exactly "1", so "true" leaves it off.
 */
#include "shell/automation_mode.h"

#include <cstdlib>
#include <cstring>

namespace tavro::shell {

bool automation_mode(bool switch_given) {
  if (switch_given) return true;
  const char* env = std::getenv("TAVRO_AUTOMATION");
  return env && std::strcmp(env, "1") == 0;
}

}  // namespace tavro::shell
