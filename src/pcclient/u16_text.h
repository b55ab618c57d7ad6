// read_u16_text: a decimal number from 0 to 65535 as the PC writes ports
// and status numbers: an optional '+', then one or more ASCII digits
// (leading zeros allowed), nothing else, nothing trimmed. Nothing for any
// other text. Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavro::pcclient {

constexpr std::optional<std::uint16_t> read_u16_text(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace tavro::pcclient
