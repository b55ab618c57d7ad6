// PC discovery: which PCs of the network run the music server. A probe,
// the 6 bytes "TAVRO?", goes to UDP port 47821 of every discovery target
// (the limited broadcast by default) and, when the route lookup is on, of
// the /24 broadcast address of the local address toward the internet, in
// three waves at 0, 0.5 and 1.0 s; answers are taken for 1.8 s. An answer
// is one datagram of at most 256 bytes, "TAVROKEL|<port>|<name>", whose
// port and name may be missing.
//
// The targets and the route lookup come from the client's config, so tests
// and automation runs probe loopback addresses only. The collection is
// timed by the config's monotonic clock.
//
// find_pcs blocks for about 1.8 to 2.05 s, keeps nothing between calls,
// takes no lock and touches no client state; calls may overlap. The rest
// are pure functions. All are safe from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "pcclient/client_config.h"

namespace tavro::pcclient {

inline constexpr std::uint16_t kDefaultHttpPort = 47822;
inline constexpr char kProbe[] = "TAVRO?";
inline constexpr std::size_t kAnswerCap = 256;
// The most PCs one discovery lists: answers are cheap to spoof, and each
// one listed costs memory and a line on the page. The first are kept.
inline constexpr std::size_t kMaxPcsFound = 256;
inline constexpr int kProbeWaves = 3;
inline constexpr std::chrono::milliseconds kWaveGap{500};

struct PcFound {
  std::string ip;  // the answer's sender, dotted, without a port
  std::uint16_t port = kDefaultHttpPort;
  std::string name = "PC";
  bool operator==(const PcFound&) const = default;
};

Result<std::vector<PcFound>> find_pcs(const ClientConfig& config);

// The datagram `bytes` from `ip` read as an answer; nothing when it is not
// one. Invalid UTF-8 in it becomes U+FFFD.
std::optional<PcFound> read_answer(std::string_view bytes, std::string ip);

// Whether a pass at `elapsed` since the start sends the next wave, after
// `waves_sent` of them.
bool wave_due(std::chrono::steady_clock::duration elapsed, int waves_sent);

// The /24 broadcast address of an IPv4 address: a.b.c.255.
std::string subnet_broadcast(std::string_view ipv4);

// [{"ip":..,"port":..,"name":..},...], compact.
std::string write_pc_found_list(const std::vector<PcFound>& found);

}  // namespace tavro::pcclient
