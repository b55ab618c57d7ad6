#pragma once
// The embedded web files as the build stores them: a table of keys ("/"-rooted
// paths) and Brotli streams, sorted by key, plus the two script hash texts.
// All views point into constant data of the executable and live forever.
// Thread rules: read-only, safe from any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavro::shell {

struct Asset {
  std::string_view key;                  // begins with "/"
  std::span<const std::uint8_t> brotli;  // one Brotli stream of the file's bytes
};

struct AssetSet {
  std::span<const Asset> table;  // sorted by key, byte order
  // Source expressions "'sha256-<base64>'" of the app module and the page script,
  // in that order; empty when the build had no such file.
  std::array<std::string_view, 2> script_hashes;
};

// The entry with exactly this key, or null.
const Asset* find_asset(const AssetSet& set, std::string_view key);

// The stream's bytes, or nothing when it is not a complete Brotli stream.
std::optional<std::string> decompress_brotli(std::span<const std::uint8_t> stream);

}  // namespace tavro::shell
