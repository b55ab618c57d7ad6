// ClientConfig: everything the PC client takes from outside, so that a test
// can run a client of its own: its data folder, its clocks, where discovery
// sends its probes, the network time-outs, and where the device's name comes
// from. The time-outs default to the real program's; discovery reaches no
// one unless told where to probe.
// Plain values; a client copies its config once and never changes it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
inline constexpr char kLimitedBroadcast[] = "255.255.255.255";

// The most places of PC books ("pc:<id>") the places sync keeps: the PC
// book list's cap (answer_caps.h, kMaxPcBooks).
inline constexpr std::size_t kMaxPcPlaces = 100000;
// The most bytes those places take in progress.json, far inside its cap
// (records/progress.h), so that the library's own places always fit.
inline constexpr std::size_t kMaxPcPlaceBytes = std::size_t{32} << 20;

struct TimeOuts {
  std::chrono::milliseconds connect{3000};
  std::chrono::milliseconds join_read{15000};     // per receive
  std::chrono::milliseconds request_read{25000};  // per receive
  std::chrono::milliseconds cover_read{15000};    // per receive
  std::chrono::milliseconds file_read{30000};     // per receive
  // The whole of one request, from the connect to the end of the answer, for
  // every request but a book file's, whose head alone it bounds (its body
  // may rightly take hours, on the download thread alone).
  std::chrono::milliseconds request_total{60000};
  // One places sync, from its start: it starts no place push that could
  // end after this (a push ends within request_total), so it answers
  // within it once its places and list requests have.
  std::chrono::milliseconds places_sync{120000};
  std::chrono::milliseconds discovery_receive{250};
  std::chrono::milliseconds discovery_collect{1800};
};

// Called before a step of a removal on disk, with its name ("move" before
// the rename of the book's folder, "delete" before each entry of the moved
// folder is deleted) and the path it acts on: an errno fails the step, 0
// lets it go on.
using RemovalStepHook = std::function<int(std::string_view step, const std::filesystem::path& path)>;

struct ClientConfig {
  std::filesystem::path data_folder;
  Clocks clocks = system_clocks();
  // Probed in every discovery wave. None unless set: only the real
  // program's config (default_client_config) probes the network.
  std::vector<DiscoveryTarget> discovery_targets;
  // Also probe the /24 broadcast address of the local address toward the
  // internet. Off unless set, like the targets.
  bool route_lookup = false;
  TimeOuts timeouts;
  // The computer's name for the device name; nothing when there is none.
  std::function<std::optional<std::string>()> host_name;
  // The places sync runs this long after start-up, and then this long
  // after the end of each run.
  std::chrono::milliseconds sync_period{30000};
  // The most places of PC books kept on this device (places_sync.h); a
  // test may take fewer.
  std::size_t max_pc_places = kMaxPcPlaces;
  // The most bytes they take in progress.json; a test may take fewer.
  std::size_t max_pc_place_bytes = kMaxPcPlaceBytes;
  // Called before each thread the client starts; it throws where the system
  // would refuse another thread. Nothing in the real program.
  std::function<void()> before_thread_start;
  // Called by the download thread as it takes a book off the queue; it
  // throws to stand for a thread that fails. Nothing in the real program.
  std::function<void(const std::string& id)> on_book_taken;
  // Called before each step of a removal on disk (removal_marks.h); it
  // stops the process or fails the step. Nothing in the real program.
  RemovalStepHook on_removal_step;
};

// The environment variable naming the discovery targets of an automated run.
inline constexpr char kDiscoveryTargetsVariable[] = "TAVRO_PC_DISCOVERY";

// The targets of a text such as "127.0.0.2:47821,127.0.0.3:5000": entries
// separated by commas, each an IPv4 address, ':' and a port; an entry of any
// other form is skipped.
std::vector<DiscoveryTarget> read_discovery_targets(std::string_view text);

// The real program's config for `data_folder`. In automation mode (a test
// or a WebDriver run) discovery probes only the targets named by
// TAVRO_PC_DISCOVERY, none when it is unset, and the route lookup is off:
// an automated run never probes off the machine.
ClientConfig default_client_config(std::filesystem::path data_folder, bool automation = false);

}  // namespace tavro::pcclient
