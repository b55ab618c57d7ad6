// Reader: a strict pull reader over one JSON text.
//
// Strictness: white space is only space, tab, line feed and carriage return
// (a byte-order mark is refused); no trailing commas; nothing but white space
// after the top-level value (finish()); arrays and objects nest at most 127
// levels, the 128th is refused; integer, unsigned and float kinds stay apart;
// a number beyond the range of a double is refused, one below it reads as
// zero. String bytes other than escapes are taken as they are when they are
// well-formed UTF-8 (so whatever the writer wrote reads back); a string that
// is not (an overlong form, a surrogate, a code point above U+10FFFF, a cut
// sequence, a stray continuation byte) is refused, as a text others must be
// able to read again.
//
// Errors: the first error sticks; every later call returns false. Messages
// end with " at line L column C" (1-based line; C counts the bytes of that
// line up to the last one read). Type and value errors read:
//   invalid type: <found>, expected <what>
//   invalid value: <found>, expected <what>
// where <found> is `string "abc"`, `integer `5``, `floating point `5.0``,
// `boolean `true``, `null`, `map` or `sequence`.
//
// Lifetimes: the text must outlive the reader; key views handed out by
// next_member() stay valid only until the next call on the reader.
// One Reader per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"
#include "json/value.h"

namespace tavro::json {

class Reader {
 public:
  static constexpr int kMaxDepth = 127;

  enum class Next { kNull, kTrue, kFalse, kNumber, kString, kArray, kObject, kEnd, kOther };

  explicit Reader(std::string_view text) : text_(text) {}

  // Skips white space and tells what the next value starts with.
  Next peek();

  // Arrays: begin_array(), then `while (next_element()) read one value;`.
  // next_element() is false at the closing bracket and on error (failed()).
  // When the next value is not an array it is read and refused as
  // "invalid type: <found>, expected <expected>".
  bool begin_array(std::string_view expected = "a sequence");
  bool next_element();
  // Objects: begin_object(), then `while (next_member(key)) read the value;`.
  bool begin_object(std::string_view expected = "a map");
  bool next_member(std::string_view& key);

  bool read_string(std::string& out, std::string_view expected = "a string");
  bool read_bool(bool& out, std::string_view expected = "a boolean");
  // Any number, the nearest double.
  bool read_f64(double& out, std::string_view expected = "f64");
  // An integer without fraction or exponent from 0 to `max`.
  bool read_uint(std::uint64_t& out, std::uint64_t max, std::string_view expected);
  bool read_u64(std::uint64_t& out) { return read_uint(out, UINT64_MAX, "u64"); }
  bool read_u32(std::uint32_t& out);
  bool read_u8(std::uint8_t& out);
  // Consumes a null when one comes next and says so.
  bool take_null();
  // Reads any well-formed value and drops it.
  bool skip_value();
  // Reads any value; a repeated object key keeps the later value.
  bool read_value(Value& out);
  // Only white space may follow; else "trailing characters".
  bool finish();

  // Reads the next value and refuses it as the wrong type.
  bool fail_type(std::string_view expected);
  // Records `message` with the current place appended; returns false.
  bool fail(std::string_view message);

  bool failed() const { return failed_; }
  const Error& error() const { return error_; }
  Error take_error() { return std::move(error_); }
  std::size_t position() const { return pos_; }

 private:
  struct Number {
    std::string_view text;
    bool integer = false;   // no fraction and no exponent
    bool negative = false;
    bool fits = false;      // integer whose magnitude fits 64 bits
    std::uint64_t magnitude = 0;
  };

  void skip_ws() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
      ++pos_;
    }
  }
  bool enter();
  bool scan_number(Number& n);
  bool number_to_double(const Number& n, double& out);
  bool scan_string(std::string& out);
  bool scan_key(std::string_view& key);
  // Moves pos_ past the plain bytes of a string (no quote, backslash or
  // control); false, with the error set, at a byte that is not UTF-8.
  bool skip_plain();
  bool expect_literal(std::string_view word);
  bool describe_next(std::string& found);

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  bool first_[kMaxDepth + 1] = {};
  bool failed_ = false;
  Error error_;
  std::string key_buf_;
};

// Parses one whole text as a generic value.
Result<Value> parse_value(std::string_view text);

}  // namespace tavro::json
