// SabpRecord and read_sabp_positions: the listening place that the other
// player keeps in a "position.sabp.dat" file, a Java serialization stream
// whose first value is an object of a class named like "...BookData".
// Pure functions over bytes; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tavro::sabp {

// Position files are a few hundred bytes; anything bigger than this is not
// one, and is refused before it is read (it is read under the library lock).
inline constexpr std::size_t kMaxPositionFileBytes = 256 * 1024;

struct SabpRecord {
  std::string file_name;        // audio file the place is in; may be empty
  double position = 0;          // whole seconds into that file, never below 0
  double speed = 1;             // in [0.3, 4]
  std::int64_t last_played = 0; // ms since 1970-01-01 UTC; 0 when unknown
  bool finished = false;
};

// None unless the bytes are a version-5 stream whose first value reads
// without error and is an object whose class name contains "BookData".
// Bytes after that value are not looked at.
std::optional<SabpRecord> read_sabp_positions(std::span<const std::byte> bytes);

}  // namespace tavro::sabp
