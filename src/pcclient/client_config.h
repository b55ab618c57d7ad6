// ClientConfig: everything the PC client takes from outside, so that a test
// can run a client of its own: its data folder, its clocks, where discovery
// sends its probes, the network time-outs, and where the device's name comes
// from. The defaults are the real program's.
// Plain values; a client copies its config once and never changes it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavro::pcclient {

struct Clocks {
  // Never steps back: for "how long since" gates.
  std::function<std::chrono::steady_clock::time_point()> monotonic;
  // Milliseconds since 1970-01-01 UTC: only where the time is data.
  std::function<std::int64_t()> wall_ms;
};

Clocks system_clocks();

struct DiscoveryTarget {
  std::string ip;  // an IPv4 address literal
  std::uint16_t port = 0;
  bool operator==(const DiscoveryTarget&) const = default;
};

inline constexpr std::uint16_t kDiscoveryPort = 47821;

struct TimeOuts {
  std::chrono::milliseconds connect{3000};
  std::chrono::milliseconds join_read{15000};     // per receive
  std::chrono::milliseconds request_read{25000};  // per receive
  std::chrono::milliseconds cover_read{15000};    // per receive
  std::chrono::milliseconds file_read{30000};     // per receive
  std::chrono::milliseconds discovery_receive{250};
  std::chrono::milliseconds discovery_collect{1800};
};

struct ClientConfig {
  std::filesystem::path data_folder;
  Clocks clocks = system_clocks();
  // Probed in every discovery wave; the limited broadcast by default.
  std::vector<DiscoveryTarget> discovery_targets{{"255.255.255.255", kDiscoveryPort}};
  // Also probe the /24 broadcast address of the local address toward the
  // internet. Off wherever traffic must stay on this machine.
  bool route_lookup = true;
  TimeOuts timeouts;
  // The computer's name for the device name; nothing when there is none.
  std::function<std::optional<std::string>()> host_name;
};

// The real program's config for `data_folder`.
ClientConfig default_client_config(std::filesystem::path data_folder);

}  // namespace tavro::pcclient
