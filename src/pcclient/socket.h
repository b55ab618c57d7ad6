// Socket: the sole owner of one socket descriptor, closed when its owner
// goes, so no way out of a request or a discovery leaks one; and the two
// things every socket of the client needs: a numeric address and its
// time-outs.
//
// Addresses are never looked up by name: an IPv4 address must be a strict
// dotted quad (inet_pton: four decimal parts, no leading zeros), an IPv6
// address is taken only inside square brackets, and anything else is no
// address at all.
//
// A Socket is a move-only value used by one thread at a time; the free
// functions are safe from any thread.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavro::pcclient {

class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket();

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t size = 0;
  int family() const { return storage.ss_family; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// `ip` with `port`, or nothing when `ip` is not a numeric address.
std::optional<SocketAddress> numeric_address(std::string_view ip, std::uint16_t port);
// IPv4 only: the discovery targets and the PCs that answer them.
std::optional<sockaddr_in> ipv4_address(std::string_view ip, std::uint16_t port);
// The dotted text of an IPv4 address, without the port.
std::string ipv4_text(const sockaddr_in& address);

// SO_RCVTIMEO or SO_SNDTIMEO; false when the system refuses it. Zero would
// mean "wait for ever" to the system, so it is raised to one millisecond.
bool set_time_out(int fd, int option, std::chrono::milliseconds time_out);

}  // namespace tavro::pcclient
