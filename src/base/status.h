// Status and Result<T>: the outcome of an operation that can fail with a
// text meant for a person (a command's error reply, a status field, stderr).
//
// Plain value types with no thread rules of their own. Both are [[nodiscard]]
// so a dropped failure is a compile warning rather than a silent loss.
//
// base includes nothing but the standard library; every module may include it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace tavro {

// The text of a failure. A distinct type so that Result<std::string> can
// tell a value from an error at construction.
struct Error {
  std::string message;
  bool operator==(const Error&) const = default;
};

class [[nodiscard]] Status {
 public:
  Status() = default;  // success
  Status(Error error) : failed_(true), message_(std::move(error.message)) {}

  static Status Ok() { return Status(); }
  static Status Fail(std::string message) { return Status(Error{std::move(message)}); }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }

  // Empty when ok().
  const std::string& message() const { return message_; }

  // Marks a failure as looked at and deliberately dropped.
  void ignore() const {}

 private:
  bool failed_ = false;
  std::string message_;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // REQUIRES: ok().
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // REQUIRES: !ok().
  const Error& error() const { return std::get<1>(v_); }

  // The failure as a Status; Ok when a value is held.
  Status status() const { return ok() ? Status() : Status(error()); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace tavro
