#pragma once
// The arguments of one command call: the kinds a command may ask for, and
// taking them from the call's JSON object in the command's order. A missing
// key or a value of the wrong kind stops at the first failure with a text that
// names the key, the command and the cause.
// Plain values; no thread rules of their own.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/status.h"
#include "json/value.h"

namespace tavro::app {

enum class ArgKind {
  kText,    // a JSON string
  kPath,    // a JSON string without a NUL character: a NUL would cut the
            // path short in every system call while the whole text is kept
  kNumber,  // any JSON number, read as a 64-bit float
  kU16,     // a JSON integer from 0 to 65535
  kFlag,    // a JSON boolean
  kAny,     // any JSON value, null included; the key must still be present
};

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
  // kPath: a NUL refuses the call with this text, the command's own "not
  // found" text (a path holding a NUL names nothing); when empty, with the
  // argument error "a path may not hold a NUL character" (a command whose
  // Part has no such text).
  std::string_view not_found = {};
};

using ArgValue = std::variant<std::string, double, std::uint16_t, bool, json::Value>;

class Args {
 public:
  Args() = default;
  explicit Args(std::vector<ArgValue> values) : values_(std::move(values)) {}

  // REQUIRES: the command's table row asks for that kind at position `i`.
  const std::string& text(std::size_t i) const { return std::get<std::string>(values_.at(i)); }
  double number(std::size_t i) const { return std::get<double>(values_.at(i)); }
  std::uint16_t u16(std::size_t i) const { return std::get<std::uint16_t>(values_.at(i)); }
  bool flag(std::size_t i) const { return std::get<bool>(values_.at(i)); }
  const json::Value& any(std::size_t i) const { return std::get<json::Value>(values_.at(i)); }
  std::size_t size() const { return values_.size(); }

 private:
  std::vector<ArgValue> values_;
};

// `object` is the call's argument object (a non-object counts as empty).
Result<Args> take_args(std::string_view command, std::span<const ArgSpec> specs, const json::Value& object);

// The refusal of a call whose argument text is not JSON at all; `reason`
// is the reader's error.
std::string unreadable_args_text(std::string_view command, std::string_view reason);

}  // namespace tavro::app
