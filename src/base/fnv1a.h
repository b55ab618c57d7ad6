// fnv1a_64: the 64-bit FNV-1a hash of a byte string, for names that must be
// the same on every run and every machine (cached cover pictures, download
// folders). Not for anything that must resist a chosen input.
// Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavro {

constexpr std::uint64_t fnv1a_64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// The hash as exactly 16 lower-case hexadecimal digits, zero-padded: the
// file and folder names made from it.
std::string fnv1a_64_hex(std::string_view bytes);

}  // namespace tavro
