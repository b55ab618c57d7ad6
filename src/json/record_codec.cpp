#include "json/record_codec.h"

namespace tavro::json::detail {
namespace {

// "struct Book" or "a tuple of size 2": what a value of the record must be.
std::string record_text(std::string_view name, std::size_t count, Form form) {
  if (form == Form::kTuple) return "a tuple of size " + std::to_string(count);
  return std::string(name);
}

// "struct Book with 13 elements" or "a tuple of size 2": what its array form must hold.
std::string length_text(std::string_view name, std::size_t count, Form form) {
  if (form == Form::kTuple) return record_text(name, count, form);
  return std::string(name) + " with " + std::to_string(count) + " elements";
}

}  // namespace

bool fail_not_record(Reader& r, std::string_view name, std::size_t count, Form form) {
  return r.fail_type(record_text(name, count, form));
}

bool fail_length(Reader& r, std::size_t found, std::string_view name, std::size_t count, Form form) {
  return r.fail("invalid length " + std::to_string(found) + ", expected " + length_text(name, count, form));
}

bool fail_duplicate(Reader& r, std::string_view field) {
  return r.fail("duplicate field `" + std::string(field) + "`");
}

bool fail_missing(Reader& r, std::string_view field) {
  return r.fail("missing field `" + std::string(field) + "`");
}

bool read_u16(Reader& r, std::uint16_t& out) {
  std::uint64_t wide = 0;
  if (!r.read_uint(wide, UINT16_MAX, "u16")) return false;
  out = static_cast<std::uint16_t>(wide);
  return true;
}

bool read_number(Reader& r, double& out) { return r.read_f64(out); }

bool read_number_or_null(Reader& r, double& out) {
  if (r.peek() == Reader::Next::kNull) {
    out = 0.0;
    return r.take_null();
  }
  return r.read_f64(out);
}

}  // namespace tavro::json::detail
