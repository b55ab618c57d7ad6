// JavaResult<T>: a value or the error text that ended a stream read.
// A plain value type; no thread rules of its own.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tavro::sabp {

struct ReadError {
  std::string text;
};

template <class T>
class JavaResult {
 public:
  JavaResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  JavaResult(ReadError error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  const T& value() const { return std::get<0>(v_); }
  T& value() { return std::get<0>(v_); }
  // Empty when ok(); views this result's own text.
  std::string_view error() const { return ok() ? std::string_view() : std::get<1>(v_).text; }

 private:
  std::variant<T, ReadError> v_;
};

}  // namespace tavro::sabp
