// Value: one generic JSON value (null, boolean, signed or unsigned integer,
// float, string, array, object). Integers and floats stay distinct kinds so a
// value is written back the way it was read (7 stays 7, 7.0 stays 7.0).
// Object members are held in byte order of their keys; a repeated key keeps
// the later value. A Value owns everything it holds; copies are deep.
// No internal locking: share between threads only under the owner's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavro::json {

class Value {
 public:
  using Array = std::vector<Value>;
  // Transparent comparison, so members can be looked up by string_view.
  using Object = std::map<std::string, Value, std::less<>>;

  enum class Kind { kNull, kBool, kInt, kUint, kFloat, kString, kArray, kObject };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(std::int64_t i) : v_(i) {}
  Value(std::uint64_t u) : v_(u) {}
  Value(int i) : v_(static_cast<std::int64_t>(i)) {}
  Value(unsigned u) : v_(static_cast<std::uint64_t>(u)) {}
  Value(long long i) : v_(static_cast<std::int64_t>(i)) {}
  Value(unsigned long long u) : v_(static_cast<std::uint64_t>(u)) {}
  Value(double d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is_null() const { return kind() == Kind::kNull; }

  // Each accessor gives nullptr when the value is of another kind.
  const bool* as_bool() const { return std::get_if<bool>(&v_); }
  const std::int64_t* as_int() const { return std::get_if<std::int64_t>(&v_); }
  const std::uint64_t* as_uint() const { return std::get_if<std::uint64_t>(&v_); }
  const double* as_float() const { return std::get_if<double>(&v_); }
  const std::string* as_string() const { return std::get_if<std::string>(&v_); }
  const Array* as_array() const { return std::get_if<Array>(&v_); }
  const Object* as_object() const { return std::get_if<Object>(&v_); }
  Array* as_array() { return std::get_if<Array>(&v_); }
  Object* as_object() { return std::get_if<Object>(&v_); }

  // Any of the three number kinds as a double; nullopt for other kinds.
  std::optional<double> as_number() const;

  // Member `key` of an object; nullptr when absent or not an object.
  const Value* find(std::string_view key) const;

  // Kinds must match: the integer 7 and the float 7.0 are different values.
  bool operator==(const Value&) const = default;

 private:
  // Alternative order follows Kind.
  std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object> v_;
};

}  // namespace tavro::json
