#include "sabp/lossy_utf8.h"

#include <cstddef>

namespace tavro::sabp {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Length of the sequence a lead byte starts and the allowed range of the
// second byte; later bytes are always 80..BF. Length 0: not a lead byte.
struct Lead {
  int length;
  std::uint8_t second_lo;
  std::uint8_t second_hi;
};

Lead lead_of(std::uint8_t b) {
  if (b <= 0x7F) return {1, 0, 0};
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};  // excludes the surrogates
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing above U+10FFFF
  return {0, 0, 0};
}

}  // namespace

std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Lead lead = lead_of(bytes[i]);
    if (lead.length == 1) {
      out.push_back(static_cast<char>(bytes[i++]));
      continue;
    }
    if (lead.length == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t good = 1;  // bytes of the sequence that are valid so far
    while (good < static_cast<std::size_t>(lead.length) && i + good < bytes.size()) {
      const std::uint8_t b = bytes[i + good];
      const std::uint8_t lo = good == 1 ? lead.second_lo : 0x80;
      const std::uint8_t hi = good == 1 ? lead.second_hi : 0xBF;
      if (b < lo || b > hi) break;
      ++good;
    }
    if (good == static_cast<std::size_t>(lead.length)) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), good);
    } else {
      out += kReplacement;
    }
    i += good;
  }
  return out;
}

}  // namespace tavro::sabp
