#include "pcclient/discovery.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "base/errno_text.h"
#include "json/record_codec.h"
#include "pcclient/socket.h"
#include "pcclient/u16_text.h"
#include "text/unicode.h"

namespace tavro::pcclient {
namespace {

constexpr json::Field<PcFound> kPcFoundFields[] = {
    json::text<&PcFound::ip>("ip"),
    json::uint<&PcFound::port>("port"),
    json::text<&PcFound::name>("name"),
};
// Only written: the page's list of the PCs that answered.
constexpr json::Codec<PcFound> kPcFound{"struct PcFound", kPcFoundFields, std::size(kPcFoundFields)};

// Any routable address tells which local address faces the internet. A
// UDP connect only fixes the peer: nothing is sent to it.
constexpr char kRouteProbeAddress[] = "8.8.8.8";
constexpr std::uint16_t kRouteProbePort = 80;

Result<Socket> bind_udp_any() {
  Socket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (!s.valid()) return Error{io_error_text(errno)};
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return Error{io_error_text(errno)};
  return s;
}

// The /24 broadcast address of the local address toward the internet;
// nothing on any failure, which leaves the other targets alone.
std::optional<std::string> route_broadcast() {
  Result<Socket> s = bind_udp_any();
  if (!s) return std::nullopt;
  std::optional<sockaddr_in> peer = ipv4_address(kRouteProbeAddress, kRouteProbePort);
  if (!peer || ::connect(s->fd(), reinterpret_cast<const sockaddr*>(&*peer), sizeof *peer) != 0) return std::nullopt;
  sockaddr_storage local{};
  socklen_t len = sizeof local;
  if (::getsockname(s->fd(), reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.ss_family != AF_INET) {
    return std::nullopt;
  }
  return subnet_broadcast(ipv4_text(reinterpret_cast<const sockaddr_in&>(local)));
}

void send_probe(int fd, const sockaddr_in& to) {
  for (;;) {
    const ssize_t n = ::sendto(fd, kProbe, sizeof kProbe - 1, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                               sizeof to);
    if (n < 0 && errno == EINTR) continue;
    return;  // a probe that cannot go is dropped; its wave counts all the same
  }
}

// One datagram, or nothing on a time-out, any other error or a datagram
// longer than the cap. The system would cut that one to the buffer, not
// drop it, so its true length is asked for and it is dropped here.
std::optional<std::pair<std::string, std::string>> receive_answer(int fd) {
  char buffer[kAnswerCap];
  sockaddr_storage from{};
  socklen_t from_len = sizeof from;
  ssize_t n;
  do {
    from_len = sizeof from;
    n = ::recvfrom(fd, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &from_len);
  } while (n < 0 && errno == EINTR);
  if (n < 0 || static_cast<std::size_t>(n) > sizeof buffer || from.ss_family != AF_INET) return std::nullopt;
  return std::make_pair(std::string(buffer, static_cast<std::size_t>(n)),
                        ipv4_text(reinterpret_cast<const sockaddr_in&>(from)));
}

}  // namespace

std::optional<PcFound> read_answer(std::string_view bytes, std::string ip) {
  const std::string text = text::to_valid_utf8(bytes);
  const std::string_view all = text;
  const std::size_t bar1 = all.find('|');
  if (all.substr(0, bar1) != "TAVROKEL") return std::nullopt;
  PcFound found;
  found.ip = std::move(ip);
  if (bar1 == std::string_view::npos) return found;
  const std::string_view rest = all.substr(bar1 + 1);
  const std::size_t bar2 = rest.find('|');
  found.port = read_u16_text(rest.substr(0, bar2)).value_or(kDefaultHttpPort);
  if (bar2 != std::string_view::npos) found.name = std::string(rest.substr(bar2 + 1));
  return found;
}

bool wave_due(std::chrono::steady_clock::duration elapsed, int waves_sent) {
  return waves_sent < kProbeWaves && elapsed >= waves_sent * kWaveGap;
}

std::string subnet_broadcast(std::string_view ipv4) {
  std::optional<sockaddr_in> a = ipv4_address(ipv4, 0);
  if (!a) return {};
  const std::uint32_t host = ntohl(a->sin_addr.s_addr);
  return std::to_string(host >> 24) + "." + std::to_string((host >> 16) & 255) + "." +
         std::to_string((host >> 8) & 255) + ".255";
}

Result<std::vector<PcFound>> find_pcs(const ClientConfig& config) {
  Result<Socket> s = bind_udp_any();
  if (!s) return s.error();
  const int on = 1;
  if (::setsockopt(s->fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return Error{io_error_text(errno)};
  if (!set_time_out(s->fd(), SO_RCVTIMEO, config.timeouts.discovery_receive)) return Error{io_error_text(errno)};

  std::vector<sockaddr_in> targets;
  for (const DiscoveryTarget& t : config.discovery_targets) {
    if (std::optional<sockaddr_in> a = ipv4_address(t.ip, t.port)) targets.push_back(*a);
  }
  if (config.route_lookup) {
    if (std::optional<std::string> b = route_broadcast()) {
      if (std::optional<sockaddr_in> a = ipv4_address(*b, kDiscoveryPort)) targets.push_back(*a);
    }
  }

  // Started after the route lookup, so a slow one does not shorten the collection.
  const auto start = config.clocks.monotonic();
  int waves = 0;
  std::vector<PcFound> found;
  for (;;) {
    const auto elapsed = config.clocks.monotonic() - start;
    if (elapsed >= config.timeouts.discovery_collect) break;
    if (wave_due(elapsed, waves)) {
      for (const sockaddr_in& to : targets) send_probe(s->fd(), to);
      ++waves;
    }
    auto datagram = receive_answer(s->fd());
    if (!datagram) continue;
    std::optional<PcFound> answer = read_answer(datagram->first, std::move(datagram->second));
    if (!answer) continue;
    const bool known =
        std::any_of(found.begin(), found.end(), [&](const PcFound& f) { return f.ip == answer->ip; });
    if (!known && found.size() < kMaxPcsFound) found.push_back(std::move(*answer));
  }
  return found;
}

std::string write_pc_found_list(const std::vector<PcFound>& found) {
  json::Writer w;
  json::write_records(w, kPcFound, found);
  return w.take();
}

}  // namespace tavro::pcclient
