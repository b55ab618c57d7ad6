// Decoding of stream texts: UTF-8 with every invalid sequence replaced by
// U+FFFD. Pure function; safe from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tavro::sabp {

// Each maximal ill-formed subpart (the longest prefix of a sequence that
// could still have become valid, or else one byte) becomes one U+FFFD.
// Java's modified UTF-8 forms (C0 80 for U+0000, surrogates written as two
// three-byte sequences) are ill-formed UTF-8 and are replaced like any other.
std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes);

}  // namespace tavro::sabp
