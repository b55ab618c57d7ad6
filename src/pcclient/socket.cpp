/*
 * Owns socket descriptors and builds socket addresses from numeric text, plus receive and send
 * time-outs. numeric_address tries the IPv4 form first and only then the bracketed IPv6 form. Both
 * parsers give inet_pton a NUL-terminated copy of the text.
 */
#include "pcclient/socket.h"

#include <arpa/inet.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>

namespace tavro::pcclient {

Socket& Socket::operator=(Socket&& other) noexcept {
  // On a self-move, closing first would leave fd_ holding the number of a descriptor that was just
  // closed.
  if (this != &other) {
    // The descriptor held before the move is closed, so it does not leak.
    if (fd_ >= 0) ::close(fd_);
    // The source is left at -1, so its destructor closes nothing.
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

// A close interrupted by a signal has still released the descriptor on
// Linux, so it is never repeated.
Socket::~Socket() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<SocketAddress> numeric_address(std::string_view ip, std::uint16_t port) {
  SocketAddress out;
  if (std::optional<sockaddr_in> v4 = ipv4_address(ip, port)) {
    std::memcpy(&out.storage, &*v4, sizeof *v4);
    out.size = sizeof *v4;
    return out;
  }
  // Needs at least "[" plus one character plus "]", so "[]" is refused. A NUL would cut the text
  // short inside inet_pton.
  if (ip.size() < 3 || ip.front() != '[' || ip.back() != ']' || ip.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  // The brackets are stripped, so "[::1]" becomes "::1".
  const std::string inner(ip.substr(1, ip.size() - 2));
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(port);
  if (::inet_pton(AF_INET6, inner.c_str(), &v6.sin6_addr) != 1) return std::nullopt;
  std::memcpy(&out.storage, &v6, sizeof v6);
  out.size = sizeof v6;
  return out;
}

std::optional<sockaddr_in> ipv4_address(std::string_view ip, std::uint16_t port) {
  // inet_pton reads up to a NUL; a text holding one is no address.
  if (ip.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string text(ip);
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  if (::inet_pton(AF_INET, text.c_str(), &out.sin_addr) != 1) return std::nullopt;
  return out;
}

std::string ipv4_text(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  // An empty string stands for a failed conversion.
  if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr) return {};
  return text;
}

bool set_time_out(int fd, int option, std::chrono::milliseconds time_out) {
  // A zero or negative time-out becomes 1 ms. For example, 2500 ms gives tv_sec 2 and tv_usec
  // 500000.
  const long long ms = time_out.count() < 1 ? 1 : time_out.count();
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  return ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

}  // namespace tavro::pcclient
