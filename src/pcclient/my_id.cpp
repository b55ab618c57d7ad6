/*
 * Fills 16 bytes from getrandom, retrying short reads and interruptions, and falls back to
 * std::random_device for every byte when getrandom fails; the bytes are then spelled as 32
 * lower-case hex digits.
 */
#include "pcclient/my_id.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <random>

namespace tavro::pcclient {

std::string make_my_id() {
  std::uint8_t bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
  // Without getrandom (a very old kernel) the library's device serves.
  if (got < sizeof bytes) {
    std::random_device device;
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(device());
  }
  constexpr char kDigits[] = "0123456789abcdef";
  std::string id;
  id.reserve(32);
  for (std::uint8_t b : bytes) {
    // High nibble first: byte 0xa7 gives "a7".
    id += kDigits[b >> 4];
    id += kDigits[b & 15];
  }
  return id;
}

}  // namespace tavro::pcclient
