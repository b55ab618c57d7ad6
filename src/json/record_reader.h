// read_record: one record in either of its two forms, an object of its
// fields by name or an array of its field values in declaration order;
// read_list: one JSON array whose elements are read one by one.
//
// Object form: unknown names are skipped (their values must still be
// well-formed); a field name met twice is "duplicate field `x`"; after the
// closing brace the first of the required fields that is missing is
// "missing field `x`". Array form: fewer elements than the required fields,
// or more elements than fields, is "invalid length N, expected <array_text>".
// Any other value is "invalid type: <found>, expected <name>".
// Fields not read keep whatever the caller put in them (their defaults).
// The shape's views must outlive the call. Both work on the caller's Reader
// and share its thread rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.h"

namespace tavro::json {

struct RecordShape {
  std::string_view name;         // e.g. "struct Book"
  std::string_view array_text;   // e.g. "struct Book with 13 elements"
  std::span<const std::string_view> fields;  // at most 64, in declaration order
  std::size_t required = 0;      // leading fields that must be present
};

namespace detail {
// Index of `key` among the shape's fields, trying `hint` first; npos if none.
std::size_t field_index(const RecordShape& shape, std::string_view key, std::size_t hint);
bool fail_duplicate(Reader& r, std::string_view field);
bool fail_missing(Reader& r, std::string_view field);
bool fail_length(Reader& r, std::size_t found, std::string_view array_text);
}  // namespace detail

// `read_field(std::size_t index)` reads the value of field `index` at the
// reader's position and returns false on error.
template <class ReadField>
bool read_record(Reader& r, const RecordShape& shape, ReadField&& read_field) {
  Reader::Next next = r.peek();
  if (next == Reader::Next::kObject) {
    if (!r.begin_object()) return false;
    std::uint64_t seen = 0;
    std::size_t hint = 0;
    std::string_view key;
    while (r.next_member(key)) {
      std::size_t i = detail::field_index(shape, key, hint);
      if (i == static_cast<std::size_t>(-1)) {
        if (!r.skip_value()) return false;
        continue;
      }
      if (seen & (std::uint64_t{1} << i)) return detail::fail_duplicate(r, shape.fields[i]);
      seen |= std::uint64_t{1} << i;
      hint = i + 1;
      if (!read_field(i)) return false;
    }
    if (r.failed()) return false;
    for (std::size_t i = 0; i < shape.required; ++i) {
      if (!(seen & (std::uint64_t{1} << i))) return detail::fail_missing(r, shape.fields[i]);
    }
    return true;
  }
  if (next == Reader::Next::kArray) {
    if (!r.begin_array()) return false;
    std::size_t count = 0;
    while (r.next_element()) {
      if (count >= shape.fields.size()) {
        // Count the surplus so the message gives the real length.
        if (!r.skip_value()) return false;
        ++count;
        continue;
      }
      if (!read_field(count)) return false;
      ++count;
    }
    if (r.failed()) return false;
    if (count < shape.required || count > shape.fields.size()) {
      return detail::fail_length(r, count, shape.array_text);
    }
    return true;
  }
  return r.fail_type(shape.name);
}

// One JSON array at the reader's position: `out` is emptied, then each
// element is appended and filled by `read_one(T&)`, which returns false on
// error.
template <class T, class ReadOne>
bool read_list(Reader& r, std::vector<T>& out, ReadOne&& read_one) {
  out.clear();
  if (!r.begin_array()) return false;
  while (r.next_element()) {
    out.emplace_back();
    if (!read_one(out.back())) return false;
  }
  return !r.failed();
}

}  // namespace tavro::json
