/*
 * Spells the hash in hexadecimal from the last digit backward, four bits a step, so leading zeros
 * stay.
 */
#include "base/fnv1a.h"

namespace tavro {

std::string fnv1a_64_hex(std::string_view bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::uint64_t hash = fnv1a_64(bytes);
  std::string out(16, '0');
  for (std::size_t i = 16; i-- > 0;) {
    out[i] = kDigits[hash & 15];
    hash >>= 4;
  }
  return out;
}

}  // namespace tavro
