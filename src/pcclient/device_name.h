// device_name: this device as the PC lists it when it joins: the computer's
// host name followed by " (TAVRO Books)", or "TAVRO Books" alone when there
// is no host name or it is not valid UTF-8.
// Pure, apart from system_host_name, which asks the system; both are safe
// from any thread.
#pragma once

#include <optional>
#include <string>

namespace tavro::pcclient {

std::string device_name(const std::optional<std::string>& host_name);

// gethostname(2); nothing when it fails.
std::optional<std::string> system_host_name();

}  // namespace tavro::pcclient
