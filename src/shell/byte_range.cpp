/*
 * Reads one "bytes=" range, either a suffix or start-end, clamped to the file size; anything it
 * cannot parse yields the whole file.
 */
#include "shell/byte_range.h"

#include <charconv>

namespace tavro::shell {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool parse_number(std::string_view s, std::uint64_t& out) {
  if (s.empty()) return false;
  for (char c : s) {
    // Digits only, so signs and inner spaces are refused; from_chars still rejects values beyond
    // 64 bits.
    if (c < '0' || c > '9') return false;
  }
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

ByteRange parse_byte_range(std::string_view header, std::uint64_t size) {
  const ByteRange whole{ByteRange::Kind::kWhole, 0, size};
  header = trim(header);
  constexpr std::string_view kUnit = "bytes=";
  if (header.substr(0, kUnit.size()) != kUnit) return whole;
  std::string_view spec = trim(header.substr(kUnit.size()));
  if (spec.find(',') != std::string_view::npos) return whole;
  std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return whole;
  std::string_view first = trim(spec.substr(0, dash));
  std::string_view last = trim(spec.substr(dash + 1));

  if (first.empty()) {  // suffix form: the last N bytes
    std::uint64_t n = 0;
    if (!parse_number(last, n)) return whole;
    if (n == 0 || size == 0) return {ByteRange::Kind::kUnsatisfiable, 0, 0};
    // With size 1000, "bytes=-500" gives start 500 and length 500, while "-2000" is clamped to all
    // 1000 bytes.
    if (n > size) n = size;
    return {ByteRange::Kind::kPartial, size - n, n};
  }
  std::uint64_t start = 0;
  if (!parse_number(first, start)) return whole;
  std::uint64_t end = size == 0 ? 0 : size - 1;
  if (!last.empty()) {
    std::uint64_t given = 0;
    if (!parse_number(last, given) || given < start) return whole;
    if (given < end) end = given;
  }
  // Checked after end is set, so end - start + 1 cannot wrap: with size 1000, "bytes=200-5000"
  // gives start 200 and length 800, while "1000-" or any start on an empty file is unsatisfiable.
  if (start >= size) return {ByteRange::Kind::kUnsatisfiable, 0, 0};
  return {ByteRange::Kind::kPartial, start, end - start + 1};
}

}  // namespace tavro::shell
