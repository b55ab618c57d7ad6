// FNV-1a, 64 bits: a fixed, fast, non-cryptographic hash of bytes. The
// program names cache and download files by it, so the same text finds its
// file again across runs without an index. Never use it where an adversary
// choosing the input could gain from a collision.
// Pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavro {

// Offset basis cbf29ce484222325, prime 100000001b3, wrapping at 64 bits.
std::uint64_t fnv1a_64(std::string_view bytes);

// The hash as exactly 16 lower-case hexadecimal digits, zero-padded.
std::string fnv1a_64_hex(std::string_view bytes);

}  // namespace tavro
