/*
 * Turns the system host name into the device name shown to the PC, falling back to the plain
 * product name.
 */
#include "pcclient/device_name.h"

#include <unistd.h>

#include <climits>

#include "text/unicode.h"

namespace tavro::pcclient {

std::string device_name(const std::optional<std::string>& host_name) {
  if (!host_name || !text::is_valid_utf8(*host_name)) return "TAVRO Books";
  return *host_name + " (TAVRO Books)";
}

std::optional<std::string> system_host_name() {
  char name[HOST_NAME_MAX + 1] = {};
  // Passing one byte less than the zeroed buffer keeps its last byte zero, so the name stays
  // terminated even when cut short.
  if (::gethostname(name, sizeof name - 1) != 0) return std::nullopt;
  return std::string(name);
}

}  // namespace tavro::pcclient
