/*
 * Implements a strict pull parser over a JSON text held as a view, where every read method
 * advances one cursor and reports success as a bool. peek() classifies the next value by its first
 * byte. The typed readers, skip_value() and read_value() then scan that value with scan_string,
 * scan_key or scan_number. Nested containers go through enter() plus next_element() or
 * next_member(), which keep a per-depth first-item flag. Any error goes through fail(), which
 * records only the first message with its line and column, after which every entry point returns
 * false; parse_value() ties read_value() and finish() into a whole-text parse.
 */
#include "json/reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/utf8.h"
#include "json/writer.h"

// g++ 12 at -O2 reports moves of a freshly built std::variant as possibly
// uninitialized (a known false positive); the values here are always set.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace tavro::json {
namespace {

// Bytes that end a plain run inside a string: '"', '\\', controls, and
// every byte above ASCII, which is checked as UTF-8 before it is taken.
struct StopTable {
  bool stop[256] = {};
  // Built at compile time so the scan loop in skip_plain costs one table lookup per byte; high
  // bytes stop the run so skip_plain can check each UTF-8 sequence.
  constexpr StopTable() {
    for (int c = 0; c < 0x20; ++c) stop[c] = true;
    for (int c = 0x80; c < 0x100; ++c) stop[c] = true;
    stop[static_cast<unsigned char>('"')] = true;
    stop[static_cast<unsigned char>('\\')] = true;
  }
};
constexpr StopTable kStop;

// -1 marks a non-hex byte; hex4 in scan_string turns it into "invalid escape".
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Decimal exponent of the first significant digit of a number literal, to
// tell an overflow from an underflow when the conversion reports either.
long long leading_exponent(std::string_view t) {
  // Expects a literal already accepted by scan_number, so the exponent loop below meets only
  // digits. Examples: "1e400" gives lead 0, exp 400, result 400; "0.001e-400" counts two zeros
  // after the point, lead -3, result -403; "123.4e-2" gives 2 + -2 = 0.
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  long long int_digits = 0;
  long long lead = 0;
  bool nonzero = false;
  for (; i < t.size() && is_digit(t[i]); ++i) {
    if (t[i] != '0') nonzero = true;
    if (nonzero) ++int_digits;
  }
  // Leading zeros are skipped, so int_digits counts from the first nonzero digit: 123 gives lead
  // 2.
  if (nonzero) {
    lead = int_digits - 1;
  } else if (i < t.size() && t[i] == '.') {
    ++i;
    long long zeros = 0;
    for (; i < t.size() && t[i] == '0'; ++i) ++zeros;
    lead = -zeros - 1;
  }
  while (i < t.size() && t[i] != 'e' && t[i] != 'E') ++i;
  long long exp = 0;
  if (i < t.size()) {
    ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    // Clamped at 10^9 so a huge written exponent cannot overflow long long; only its sign and size
    // relative to lead matter.
    for (; i < t.size(); ++i) exp = std::min<long long>(exp * 10 + (t[i] - '0'), 1'000'000'000);
    if (neg) exp = -exp;
  }
  return lead + exp;
}

}  // namespace

// Classification uses the first byte only, so "nope" is kNull and fails later in expect_literal;
// the cursor is left on that byte, with the white space before it consumed.
Reader::Next Reader::peek() {
  skip_ws();
  if (pos_ >= text_.size()) return Next::kEnd;
  switch (text_[pos_]) {
    case 'n': return Next::kNull;
    case 't': return Next::kTrue;
    case 'f': return Next::kFalse;
    case '"': return Next::kString;
    case '[': return Next::kArray;
    case '{': return Next::kObject;
    case '-': case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      return Next::kNumber;
    default: return Next::kOther;
  }
}

bool Reader::fail(std::string_view message) {
  if (failed_) return false;
  failed_ = true;
  std::size_t end = std::min(pos_, text_.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (text_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  error_.message.assign(message);
  error_.message += " at line ";
  error_.message += std::to_string(line);
  error_.message += " column ";
  error_.message += std::to_string(end - line_start);
  return false;
}

// Called with the cursor on '[' or '{'; at kMaxDepth the bracket is still consumed so the column
// names it. first_ has kMaxDepth+1 slots because depth_ runs from 1 to kMaxDepth here, slot 0
// unused.
bool Reader::enter() {
  if (depth_ >= kMaxDepth) {
    ++pos_;
    return fail("recursion limit exceeded");
  }
  ++depth_;
  ++pos_;
  first_[depth_] = true;
  return true;
}

bool Reader::begin_array(std::string_view expected) {
  if (failed_) return false;
  if (peek() != Next::kArray) return fail_type(expected);
  return enter();
}

bool Reader::begin_object(std::string_view expected) {
  if (failed_) return false;
  if (peek() != Next::kObject) return fail_type(expected);
  return enter();
}

// True means a value is due and the caller must read it; false comes both at ']' (depth_ popped)
// and on error, which callers tell apart with failed().
bool Reader::next_element() {
  if (failed_) return false;
  skip_ws();
  if (pos_ >= text_.size()) return fail("EOF while parsing a list");
  char c = text_[pos_];
  // No comma precedes the first element; a leading comma is not caught here but by the value
  // reader, as "expected value".
  if (first_[depth_]) {
    first_[depth_] = false;
    if (c == ']') {
      ++pos_;
      --depth_;
      return false;
    }
    return true;
  }
  if (c == ',') {
    ++pos_;
    skip_ws();
    // Checked right after the comma so "[1,]" fails here rather than as a missing value.
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return fail("trailing comma");
    }
    return true;
  }
  if (c == ']') {
    ++pos_;
    --depth_;
    return false;
  }
  ++pos_;
  return fail("expected `,` or `]`");
}

// Same protocol as next_element; on true the cursor sits just past ':' with key set. key may view
// the text or key_buf_, so it lasts only until the next scan.
bool Reader::next_member(std::string_view& key) {
  if (failed_) return false;
  skip_ws();
  if (pos_ >= text_.size()) return fail("EOF while parsing an object");
  char c = text_[pos_];
  if (first_[depth_]) {
    first_[depth_] = false;
    if (c == '}') {
      ++pos_;
      --depth_;
      return false;
    }
  } else if (c == ',') {
    ++pos_;
    skip_ws();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return fail("trailing comma");
    }
  } else if (c == '}') {
    ++pos_;
    --depth_;
    return false;
  } else {
    ++pos_;
    return fail("expected `,` or `}`");
  }
  // Reached for the first member and after a comma; both need a quoted key.
  skip_ws();
  if (pos_ >= text_.size()) return fail("EOF while parsing an object");
  if (text_[pos_] != '"') {
    ++pos_;
    return fail("key must be a string");
  }
  if (!scan_key(key)) return false;
  skip_ws();
  if (pos_ >= text_.size()) return fail("EOF while parsing an object");
  if (text_[pos_] != ':') {
    ++pos_;
    return fail("expected `:`");
  }
  ++pos_;
  return true;
}

// Returns true at end of text or at a stop byte below 0x80 (quote, backslash or control), leaving
// the cursor on it; each high byte starts a sequence whose length utf8_char_length gives, zero
// being taken as malformed.
bool Reader::skip_plain() {
  const std::size_t n = text_.size();
  for (;;) {
    while (pos_ < n && !kStop.stop[static_cast<unsigned char>(text_[pos_])]) ++pos_;
    if (pos_ >= n || static_cast<unsigned char>(text_[pos_]) < 0x80) return true;
    const std::size_t len = utf8_char_length(text_, pos_);
    if (len == 0) {
      ++pos_;
      return fail("invalid unicode code point");
    }
    pos_ += len;
  }
}

// The fast path takes the view only when the first stop byte is the closing quote. On a backslash,
// control or end of text the cursor rewinds to the opening quote and scan_string decodes or
// refuses the whole key into key_buf_, which the next such key overwrites.
bool Reader::scan_key(std::string_view& key) {
  // Most keys hold no escape: hand out a view into the text itself.
  const std::size_t start = pos_;
  ++pos_;
  if (!skip_plain()) return false;
  if (pos_ < text_.size() && text_[pos_] == '"') {
    key = text_.substr(start + 1, pos_ - start - 1);
    ++pos_;
    return true;
  }
  pos_ = start;
  key_buf_.clear();
  if (!scan_string(key_buf_)) return false;
  key = key_buf_;
  return true;
}

// Precondition: cursor on the opening quote. Appends decoded bytes to out without clearing it; on
// true the cursor is past the closing quote.
bool Reader::scan_string(std::string& out) {
  ++pos_;  // opening quote
  const std::size_t n = text_.size();
  for (;;) {
    std::size_t run = pos_;
    if (!skip_plain()) return false;
    out.append(text_.data() + run, pos_ - run);
    if (pos_ >= n) return fail("EOF while parsing a string");
    char c = text_[pos_++];
    if (c == '"') return true;
    // skip_plain consumes valid high bytes and fails on bad ones, so a stop byte other than quote
    // or backslash here can only be a control below 0x20.
    if (c != '\\') return fail("control character (\\u0000-\\u001F) found while parsing a string");
    if (pos_ >= n) return fail("EOF while parsing a string");
    char e = text_[pos_++];
    switch (e) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        auto hex4 = [&](std::uint32_t& cp) {
          // Fewer than four bytes left: the cursor goes to the end so the message points at EOF.
          if (pos_ + 4 > n) {
            pos_ = n;
            return fail("EOF while parsing a string");
          }
          cp = 0;
          for (int k = 0; k < 4; ++k) {
            int d = hex_digit(text_[pos_]);
            ++pos_;
            if (d < 0) return fail("invalid escape");
            cp = cp * 16 + static_cast<std::uint32_t>(d);
          }
          return true;
        };
        std::uint32_t cp = 0;
        if (!hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone trailing surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (pos_ + 2 > n || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
            return fail("lone leading surrogate in hex escape");
          }
          pos_ += 2;
          std::uint32_t low = 0;
          if (!hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, static_cast<char32_t>(cp));
        break;
      }
      default:
        return fail("invalid escape");
    }
  }
}

// Precondition: peek() returned kNumber. Only the integer part is accumulated; fraction and
// exponent digits are checked and kept in text for number_to_double.
bool Reader::scan_number(Number& num) {
  const std::size_t n = text_.size();
  std::size_t start = pos_;
  num = Number{};
  num.integer = true;
  if (text_[pos_] == '-') {
    num.negative = true;
    ++pos_;
  }
  if (pos_ >= n) return fail("EOF while parsing a value");
  // A leading zero ends the integer part, so in "01" only "0" is taken and the 1 is left for the
  // caller to refuse.
  if (text_[pos_] == '0') {
    ++pos_;
    num.fits = true;
  } else if (is_digit(text_[pos_])) {
    std::uint64_t m = 0;
    bool fits = true;
    while (pos_ < n && is_digit(text_[pos_])) {
      auto d = static_cast<std::uint64_t>(text_[pos_] - '0');
      // Stops accumulating once m*10+d would pass UINT64_MAX: with m = 1844674407370955161, d = 5
      // still fits (UINT64_MAX itself) while d = 6 does not; later digits are still consumed.
      if (fits && m > (UINT64_MAX - d) / 10) fits = false;
      if (fits) m = m * 10 + d;
      ++pos_;
    }
    num.fits = fits;
    num.magnitude = fits ? m : 0;
  } else {
    ++pos_;
    return fail("invalid number");
  }
  if (pos_ < n && text_[pos_] == '.') {
    num.integer = false;
    ++pos_;
    if (pos_ >= n) return fail("EOF while parsing a value");
    if (!is_digit(text_[pos_])) {
      ++pos_;
      return fail("invalid number");
    }
    while (pos_ < n && is_digit(text_[pos_])) ++pos_;
  }
  if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    num.integer = false;
    ++pos_;
    if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= n) return fail("EOF while parsing a value");
    if (!is_digit(text_[pos_])) {
      ++pos_;
      return fail("invalid number");
    }
    while (pos_ < n && is_digit(text_[pos_])) ++pos_;
  }
  num.text = text_.substr(start, pos_ - start);
  return true;
}

bool Reader::number_to_double(const Number& num, double& out) {
  // Exact without a decimal conversion up to 2^53.
  if (num.integer && num.fits && num.magnitude <= (std::uint64_t{1} << 53)) {
    double d = static_cast<double>(num.magnitude);
    out = num.negative ? -d : d;
    return true;
  }
  // Larger integers and fractional or exponent forms go through from_chars over the whole literal,
  // which must be consumed to its end.
  const char* first = num.text.data();
  const char* last = first + num.text.size();
  double d = 0.0;
  auto res = std::from_chars(first, last, d);
  // from_chars reports overflow and underflow alike as out of range; leading_exponent tells them
  // apart, so "1e400" is refused while "-1e-400" becomes -0.0.
  if (res.ec == std::errc::result_out_of_range) {
    if (leading_exponent(num.text) > 0) return fail("number out of range");
    d = num.negative ? -0.0 : 0.0;
  } else if (res.ec != std::errc() || res.ptr != last) {
    return fail("invalid number");
  }
  out = d;
  return true;
}

// Called with the cursor on the literal's first byte; it checks bytes only, so "nullx" takes
// "null" and leaves x for the caller.
bool Reader::expect_literal(std::string_view word) {
  for (char c : word) {
    if (pos_ >= text_.size()) return fail("EOF while parsing a value");
    if (text_[pos_] != c) {
      ++pos_;
      return fail("expected ident");
    }
    ++pos_;
  }
  return true;
}

// False without an error when the next value is not null; callers check failed() to tell that from
// a failure.
bool Reader::take_null() {
  if (failed_ || peek() != Next::kNull) return false;
  return expect_literal("null");
}

// Consumes the unwanted value so the error position lands after it, and names it for the type
// message. An integer that fits 64 bits is quoted as written; any other number is shown as its
// double through format_float. A malformed value fails with its own syntax error, which then
// sticks instead of the type message.
bool Reader::describe_next(std::string& found) {
  switch (peek()) {
    case Next::kNull:
      found = "null";
      return expect_literal("null");
    case Next::kTrue:
      found = "boolean `true`";
      return expect_literal("true");
    case Next::kFalse:
      found = "boolean `false`";
      return expect_literal("false");
    case Next::kString: {
      std::string s;
      if (!scan_string(s)) return false;
      found = "string \"" + s + "\"";
      return true;
    }
    case Next::kNumber: {
      Number num;
      if (!scan_number(num)) return false;
      if (num.integer && num.fits) {
        found = "integer `" + std::string(num.text) + "`";
        return true;
      }
      double d;
      if (!number_to_double(num, d)) return false;
      found = "floating point `" + format_float(d) + "`";
      return true;
    }
    case Next::kArray:
      found = "sequence";
      return skip_value();
    case Next::kObject:
      found = "map";
      return skip_value();
    case Next::kEnd:
      return fail("EOF while parsing a value");
    case Next::kOther:
      ++pos_;
      return fail("expected value");
  }
  return false;
}

bool Reader::fail_type(std::string_view expected) {
  if (failed_) return false;
  std::string found;
  if (!describe_next(found)) return false;
  std::string message = "invalid type: " + found + ", expected ";
  message += expected;
  return fail(message);
}

bool Reader::read_string(std::string& out, std::string_view expected) {
  if (failed_) return false;
  if (peek() != Next::kString) return fail_type(expected);
  out.clear();
  return scan_string(out);
}

bool Reader::read_bool(bool& out, std::string_view expected) {
  if (failed_) return false;
  Next next = peek();
  if (next == Next::kTrue) {
    out = true;
    return expect_literal("true");
  }
  if (next == Next::kFalse) {
    out = false;
    return expect_literal("false");
  }
  return fail_type(expected);
}

bool Reader::read_f64(double& out, std::string_view expected) {
  if (failed_) return false;
  if (peek() != Next::kNumber) return fail_type(expected);
  Number num;
  return scan_number(num) && number_to_double(num, out);
}

// Any fraction or exponent is a type error, even "1.0"; "-0" reads as 0. A negative, oversized or
// over-max integer is a value error quoting the literal: 256 for read_u8 gives "invalid value:
// integer `256`, expected u8".
bool Reader::read_uint(std::uint64_t& out, std::uint64_t max, std::string_view expected) {
  if (failed_) return false;
  if (peek() != Next::kNumber) return fail_type(expected);
  Number num;
  if (!scan_number(num)) return false;
  if (!num.integer) {
    double d;
    if (!number_to_double(num, d)) return false;
    std::string message = "invalid type: floating point `" + format_float(d) + "`, expected ";
    message += expected;
    return fail(message);
  }
  bool zero = num.fits && num.magnitude == 0;
  if ((num.negative && !zero) || !num.fits || num.magnitude > max) {
    std::string message = "invalid value: integer `" + std::string(num.text) + "`, expected ";
    message += expected;
    return fail(message);
  }
  out = num.magnitude;
  return true;
}

bool Reader::read_u32(std::uint32_t& out) {
  std::uint64_t v = 0;
  if (!read_uint(v, UINT32_MAX, "u32")) return false;
  // read_uint capped v at UINT32_MAX, so the narrowing keeps the value.
  out = static_cast<std::uint32_t>(v);
  return true;
}

bool Reader::read_u8(std::uint8_t& out) {
  std::uint64_t v = 0;
  if (!read_uint(v, UINT8_MAX, "u8")) return false;
  out = static_cast<std::uint8_t>(v);
  return true;
}

// Strings go through scan_key so one without escapes is passed over without copying; nesting is
// bounded by enter() as in any read.
bool Reader::skip_value() {
  if (failed_) return false;
  switch (peek()) {
    case Next::kNull: return expect_literal("null");
    case Next::kTrue: return expect_literal("true");
    case Next::kFalse: return expect_literal("false");
    case Next::kNumber: {
      Number num;
      return scan_number(num);
    }
    case Next::kString: {
      std::string_view ignored;
      return scan_key(ignored);
    }
    case Next::kArray:
      if (!enter()) return false;
      while (next_element()) {
        if (!skip_value()) return false;
      }
      // next_element returned false at either ']' or an error; failed_ decides which.
      return !failed_;
    case Next::kObject: {
      if (!enter()) return false;
      std::string_view key;
      while (next_member(key)) {
        if (!skip_value()) return false;
      }
      return !failed_;
    }
    case Next::kEnd:
      return fail("EOF while parsing a value");
    case Next::kOther:
      ++pos_;
      return fail("expected value");
  }
  return false;
}

bool Reader::read_value(Value& out) {
  if (failed_) return false;
  switch (peek()) {
    case Next::kNull:
      out = Value();
      return expect_literal("null");
    case Next::kTrue:
      out = Value(true);
      return expect_literal("true");
    case Next::kFalse:
      out = Value(false);
      return expect_literal("false");
    case Next::kNumber: {
      Number num;
      if (!scan_number(num)) return false;
      // Non-negative integers that fit become unsigned; negative ones down to -2^63 become int64,
      // where 0 - magnitude wraps in unsigned arithmetic so 2^63 gives INT64_MIN and -0 gives 0;
      // everything else falls through to a double.
      if (num.integer && num.fits) {
        if (!num.negative) {
          out = Value(num.magnitude);
          return true;
        }
        if (num.magnitude <= std::uint64_t{1} << 63) {
          out = Value(static_cast<std::int64_t>(0 - num.magnitude));
          return true;
        }
      }
      double d;
      if (!number_to_double(num, d)) return false;
      out = Value(d);
      return true;
    }
    case Next::kString: {
      std::string s;
      if (!scan_string(s)) return false;
      out = Value(std::move(s));
      return true;
    }
    case Next::kArray: {
      if (!enter()) return false;
      Value::Array items;
      while (next_element()) {
        // The element is created first and filled in place.
        items.emplace_back();
        if (!read_value(items.back())) return false;
      }
      if (failed_) return false;
      out = Value(std::move(items));
      return true;
    }
    case Next::kObject: {
      if (!enter()) return false;
      Value::Object members;
      std::string_view key;
      while (next_member(key)) {
        // Copied before read_value, which may overwrite key_buf_ and with it the view.
        std::string name(key);
        Value v;
        if (!read_value(v)) return false;
        members.insert_or_assign(std::move(name), std::move(v));
      }
      if (failed_) return false;
      out = Value(std::move(members));
      return true;
    }
    case Next::kEnd:
      return fail("EOF while parsing a value");
    case Next::kOther:
      ++pos_;
      return fail("expected value");
  }
  return false;
}

// Called after the top-level value; a second value or stray byte after white space is "trailing
// characters".
bool Reader::finish() {
  if (failed_) return false;
  skip_ws();
  if (pos_ < text_.size()) {
    ++pos_;
    return fail("trailing characters");
  }
  return true;
}

// On failure the Reader's first error is moved out as the result.
Result<Value> parse_value(std::string_view text) {
  Reader r(text);
  Value v;
  if (!r.read_value(v) || !r.finish()) return r.take_error();
  return v;
}

}  // namespace tavro::json
