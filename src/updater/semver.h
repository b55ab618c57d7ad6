// Semantic versions: parsing "MAJOR.MINOR.PATCH[-PRE][+BUILD]" and comparing
// two of them by precedence.
//
// Parsing is strict: three numeric parts without leading zeros, each fitting
// 64 bits; pre-release identifiers are dot-separated, non-empty, made of
// ASCII letters, digits and '-', and a numeric one has no leading zero;
// build identifiers follow the same character rule. Anything else is refused
// with a text that quotes the version.
//
// Precedence: the three numbers compare as numbers; a version with a
// pre-release comes before the same version without one; pre-release
// identifiers compare left to right, numeric ones as numbers and below
// alphanumeric ones, which compare as ASCII bytes; a shorter list of equal
// identifiers comes first. Build metadata plays no part.
//
// Plain values and pure functions; no thread rules.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace tavro::updater {

struct Semver {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;  // empty for a release
  std::string build;             // kept for display only
};

tavro::Result<Semver> parse_semver(std::string_view text);

// Negative when `a` comes before `b`, zero when they share precedence.
int compare_precedence(const Semver& a, const Semver& b);

}  // namespace tavro::updater
