/*
 * Builds the real program's ClientConfig: system clocks, the host-name source and the discovery
 * targets, taken from the environment in automation mode and the limited broadcast otherwise.
 */
#include "pcclient/client_config.h"

#include <cstdlib>

#include "pcclient/device_name.h"
#include "pcclient/socket.h"
#include "pcclient/u16_text.h"

namespace tavro::pcclient {

Clocks system_clocks() {
  return Clocks{
      [] { return std::chrono::steady_clock::now(); },
      [] {
        // Wall time as a signed 64-bit count of milliseconds since the system clock's epoch.
        return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
      },
  };
}

std::vector<DiscoveryTarget> read_discovery_targets(std::string_view text) {
  std::vector<DiscoveryTarget> targets;
  // Running while start equals the size lets a trailing entry after the last comma, or an empty
  // text, be seen; an empty entry has no colon and is skipped.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view entry = text.substr(start, comma - start);
    // The last colon splits address from port; an entry whose port or IPv4 address does not read
    // adds nothing.
    const std::size_t colon = entry.rfind(':');
    if (colon != std::string_view::npos) {
      const std::string_view ip = entry.substr(0, colon);
      const std::optional<std::uint16_t> port = read_u16_text(entry.substr(colon + 1));
      if (port && ipv4_address(ip, *port)) targets.push_back({std::string(ip), *port});
    }
    start = comma + 1;
  }
  return targets;
}

ClientConfig default_client_config(std::filesystem::path data_folder, bool automation) {
  ClientConfig config;
  config.data_folder = std::move(data_folder);
  config.host_name = system_host_name;
  if (automation) {
    if (const char* targets = std::getenv(kDiscoveryTargetsVariable)) {
      config.discovery_targets = read_discovery_targets(targets);
    }
  } else {
    config.discovery_targets = {{kLimitedBroadcast, kDiscoveryPort}};
    config.route_lookup = true;
  }
  return config;
}

}  // namespace tavro::pcclient
