/*
 * Turns a command call's JSON argument object into typed values, following the command's list of
 * specs in order, and stops at the first failure. take_args looks up each key, refuses a NUL
 * inside a path string, and then converts the value. found_text and expected_text give the "found
 * …, expected …" part of the message, and arg_error frames it with the key and the command.
 */
#include "app/command_args.h"

namespace tavro::app {
namespace {

// Integers and booleans show their value, for example "integer 7" or "boolean false"; the other
// kinds name only their kind. The return after the switch covers a value outside the enumerators.
std::string found_text(const json::Value& v) {
  switch (v.kind()) {
    case json::Value::Kind::kNull: return "null";
    case json::Value::Kind::kBool: return std::string("boolean ") + (*v.as_bool() ? "true" : "false");
    case json::Value::Kind::kInt: return "integer " + std::to_string(*v.as_int());
    case json::Value::Kind::kUint: return "integer " + std::to_string(*v.as_uint());
    case json::Value::Kind::kFloat: return "a floating-point number";
    case json::Value::Kind::kString: return "a string";
    case json::Value::Kind::kArray: return "an array";
    case json::Value::Kind::kObject: return "an object";
  }
  return "a value";
}

// kText and kPath read alike here, because the NUL refusal of kPath has its own message in
// take_args.
std::string_view expected_text(ArgKind kind) {
  switch (kind) {
    case ArgKind::kText: return "a string";
    case ArgKind::kPath: return "a string";
    case ArgKind::kNumber: return "a number";
    case ArgKind::kU16: return "an integer from 0 to 65535";
    case ArgKind::kFlag: return "a boolean";
    case ArgKind::kAny: return "any JSON value";
  }
  return "";
}

// Each `return out = …, true` assigns and reports success in one statement. kU16 takes a signed
// integer from 0 to 65535 or an unsigned one up to 65535, so -1 and 70000 both fail.
bool convert(const json::Value& v, ArgKind kind, ArgValue& out) {
  switch (kind) {
    case ArgKind::kText:
    case ArgKind::kPath:  // a NUL inside is refused before
      if (const std::string* s = v.as_string()) return out = *s, true;
      return false;
    case ArgKind::kNumber:
      if (auto d = v.as_number()) return out = *d, true;
      return false;
    case ArgKind::kU16:
      if (const std::int64_t* i = v.as_int(); i && *i >= 0 && *i <= 65535)
        return out = static_cast<std::uint16_t>(*i), true;
      if (const std::uint64_t* u = v.as_uint(); u && *u <= 65535) return out = static_cast<std::uint16_t>(*u), true;
      return false;
    case ArgKind::kFlag:
      if (const bool* b = v.as_bool()) return out = *b, true;
      return false;
    case ArgKind::kAny:
      // kAny copies the value whatever its kind, null included.
      out = v;
      return true;
  }
  return false;
}

std::string arg_error(std::string_view command, std::string_view key, std::string_view cause) {
  return "invalid argument `" + std::string(key) + "` of command `" + std::string(command) +
         "`: " + std::string(cause);
}

}  // namespace

std::string unreadable_args_text(std::string_view command, std::string_view reason) {
  return "invalid arguments of command `" + std::string(command) + "`: the arguments could not be read (" +
         std::string(reason) + ")";
}

// Values are pushed in spec order, so Args index i holds the value of spec i. A missing key is
// reported before its kind is checked.
Result<Args> take_args(std::string_view command, std::span<const ArgSpec> specs, const json::Value& object) {
  std::vector<ArgValue> values;
  for (const ArgSpec& spec : specs) {
    const json::Value* v = object.find(spec.key);
    if (!v) return Error{arg_error(command, spec.key, "the key is missing")};
    ArgValue value;
    // The NUL test runs before convert, because convert would accept such a string as an ordinary
    // kPath value.
    if (spec.kind == ArgKind::kPath && v->as_string() && v->as_string()->find('\0') != std::string::npos) {
      // When the spec gives a not_found text, the refusal is that text alone, with no key or
      // command named.
      if (!spec.not_found.empty()) return Error{std::string(spec.not_found)};
      return Error{arg_error(command, spec.key, "a path may not hold a NUL character")};
    }
    if (!convert(*v, spec.kind, value)) {
      return Error{arg_error(command, spec.key,
                             "found " + found_text(*v) + ", expected " + std::string(expected_text(spec.kind)))};
    }
    values.push_back(std::move(value));
  }
  return Args(std::move(values));
}

}  // namespace tavro::app
