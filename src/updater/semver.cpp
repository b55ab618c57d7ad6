/*
 * Parses semantic version text into a Semver and orders two versions by precedence. parse_semver
 * takes the text apart from the right: build metadata after the first '+', then the pre-release
 * after the first '-' of what remains, then the three dotted numbers. split_dots and the character
 * tests check each part. compare_precedence compares the numbers, then the pre-release lists one
 * identifier at a time through compare_identifier.
 */
#include "updater/semver.h"

#include <charconv>

namespace tavro::updater {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) {
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return true;
}

bool identifier_chars(std::string_view s) {
  for (char c : s) {
    bool ok = is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A number part: digits only, no leading zero unless it is "0", fits 64 bits.
bool read_number(std::string_view s, std::uint64_t& out) {
  if (s.empty() || !all_digits(s)) return false;
  // Rejects "01" but accepts "0". from_chars then fails on any value above 2^64-1, such as
  // "18446744073709551616".
  if (s.size() > 1 && s[0] == '0') return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = s.find('.', start);
    // Empty parts are kept: "1..2" gives three parts with an empty middle one, which the callers
    // refuse, and "" gives one empty part.
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

int compare_numbers(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int compare_identifier(const std::string& a, const std::string& b) {
  bool a_num = all_digits(a);
  bool b_num = all_digits(b);
  if (a_num && b_num) {
    // Equal-length digit strings without leading zeros order as numbers,
    // and a longer one is the larger: no overflow for any length.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // At equal length, byte order matches numeric order: "19" against "20" is decided by '1'
    // against '2'.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  // A numeric identifier sorts before an alphanumeric one, so "1.0.0-1" comes before
  // "1.0.0-alpha".
  if (a_num != b_num) return a_num ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

tavro::Result<Semver> parse_semver(std::string_view text) {
  auto refuse = [&] { return tavro::Error{"\"" + std::string(text) + "\" is not a semantic version"}; };
  Semver v;
  std::string_view rest = text;
  std::size_t plus = rest.find('+');
  if (plus != std::string_view::npos) {
    std::string_view build = rest.substr(plus + 1);
    for (std::string_view id : split_dots(build)) {
      if (id.empty() || !identifier_chars(id)) return refuse();
    }
    v.build = std::string(build);
    rest = rest.substr(0, plus);
  }
  // Only the text before '+' is searched, so a '-' in build metadata is never taken for a
  // pre-release. Later dashes stay inside pre-release identifiers, as in "1.0.0-rc-1".
  std::size_t dash = rest.find('-');
  if (dash != std::string_view::npos) {
    for (std::string_view id : split_dots(rest.substr(dash + 1))) {
      if (id.empty() || !identifier_chars(id)) return refuse();
      if (id.size() > 1 && id[0] == '0' && all_digits(id)) return refuse();
      v.pre.emplace_back(id);
    }
    rest = rest.substr(0, dash);
  }
  std::vector<std::string_view> core = split_dots(rest);
  if (core.size() != 3) return refuse();
  if (!read_number(core[0], v.major) || !read_number(core[1], v.minor) || !read_number(core[2], v.patch)) {
    return refuse();
  }
  return v;
}

int compare_precedence(const Semver& a, const Semver& b) {
  if (int c = compare_numbers(a.major, b.major)) return c;
  if (int c = compare_numbers(a.minor, b.minor)) return c;
  if (int c = compare_numbers(a.patch, b.patch)) return c;
  if (a.pre.empty() || b.pre.empty()) {
    if (a.pre.empty() == b.pre.empty()) return 0;
    // A release outranks its own pre-releases: 1.0.0 comes after 1.0.0-rc.1.
    return a.pre.empty() ? 1 : -1;
  }
  for (std::size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    if (int c = compare_identifier(a.pre[i], b.pre[i])) return c;
  }
  // When every shared identifier is equal, the longer list comes later: 1.0.0-alpha is before
  // 1.0.0-alpha.1.
  return compare_numbers(a.pre.size(), b.pre.size());
}

}  // namespace tavro::updater
