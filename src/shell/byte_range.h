#pragma once
// Reading one HTTP Range header against a file size. Only single byte ranges
// are honoured; a list of ranges or a header that does not parse is ignored and
// the whole file is sent, which HTTP allows.
// Pure function; safe from any thread.

#include <cstdint>
#include <string_view>

namespace tavro::shell {

struct ByteRange {
  enum class Kind { kWhole, kPartial, kUnsatisfiable };
  Kind kind = Kind::kWhole;
  std::uint64_t start = 0;
  std::uint64_t length = 0;  // bytes to send; the whole size for kWhole
};

// `header` is the Range header's value, empty when the request had none.
ByteRange parse_byte_range(std::string_view header, std::uint64_t size);

}  // namespace tavro::shell
