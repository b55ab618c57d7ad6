// Writer: compact JSON text (no white space anywhere) built into one string,
// with the commas between members and elements put in automatically.
// Floats use the shortest digits that read back bit for bit: plain decimal
// with at least one digit after the point when 1e-5 <= |v| < 1e16, exponent
// form with a signed exponent otherwise (1e+16, 2.5e-7), -0.0 for negative
// zero, null for NaN and infinities. Strings escape only '"', '\\' and the
// control characters below 0x20; every other byte is copied as it is.
// One Writer per thread; the caller pairs begin_/end_ and key/value itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace tavro::json {

class Writer {
 public:
  Writer() { out_.reserve(128); }
  explicit Writer(std::size_t reserve) { out_.reserve(reserve); }

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // An object member's name; the next call writes its value.
  void key(std::string_view name);

  void string(std::string_view text);
  void uint(std::uint64_t u);
  void integer(std::int64_t i);
  void number(double d);
  void boolean(bool b);
  void null();
  void value(const Value& v);
  // A value that is already JSON text, copied as it is.
  void raw(std::string_view json);

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void separate() {
    if (need_comma_) out_ += ',';
    need_comma_ = true;
  }

  std::string out_;
  bool need_comma_ = false;
};

// The compact text of one value.
std::string write_json(const Value& v);
// The compact array of `texts`, in order.
std::string write_string_array(const std::vector<std::string>& texts);
// The float text described above ("3600.0", "1e+16", "null").
std::string format_float(double d);
// Appends the float text to `out`.
void append_float(std::string& out, double d);
// Appends `text` as a JSON string, quotes included.
void append_string(std::string& out, std::string_view text);
// How many bytes append_string writes for `text`, quotes included; lets a
// caller bound what a file will hold without writing it.
std::size_t string_text_size(std::string_view text);

}  // namespace tavro::json
