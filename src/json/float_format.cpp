// The float text: shortest round-trip digits from std::to_chars, laid out in
// plain or exponent form by the decimal exponent of the first digit.
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "json/writer.h"

namespace tavro::json {

void append_float(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  if (std::signbit(d)) {
    out += '-';
    d = -d;
  }
  // Negative zero has already written its '-', so -0.0 prints as "-0.0".
  if (d == 0.0) {
    out += "0.0";
    return;
  }
  // Shortest scientific form: "D[.DDD]e[+-]XX".
  char buf[40];
  // With no precision given, to_chars writes the shortest digits that read back to the same
  // double.
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  const char* end = res.ptr;
  const char* e = static_cast<const char*>(std::memchr(buf, 'e', static_cast<std::size_t>(end - buf)));
  char digits[24];
  int n = 0;
  // Collects the significand's digits without the point: 1.25e+02 gives 125 and n = 3.
  for (const char* p = buf; p < e; ++p) {
    if (*p != '.') digits[n++] = *p;
  }
  int exp = 0;
  const char* p = e + 1;
  bool neg_exp = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  for (; p < end; ++p) exp = exp * 10 + (*p - '0');
  if (neg_exp) exp = -exp;

  // Exponents from -5 to 15 print in plain form, so 1e+16 prints as "1e+16" and 1e-06 as "1e-6".
  if (exp >= -5 && exp <= 15) {
    if (exp >= 0) {
      int whole = exp + 1;
      // There are exp + 1 digits before the point: 1.25e+02 becomes "125.0", and 1e+03 is padded
      // to "1000.0".
      if (n <= whole) {
        out.append(digits, static_cast<std::size_t>(n));
        out.append(static_cast<std::size_t>(whole - n), '0');
        out += ".0";
      } else {
        out.append(digits, static_cast<std::size_t>(whole));
        out += '.';
        out.append(digits + whole, static_cast<std::size_t>(n - whole));
      }
    } else {
      // For 1.5e-03 this writes "0.", two zeros and then 15, giving "0.0015".
      out += "0.";
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out.append(digits, static_cast<std::size_t>(n));
    }
    return;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out.append(digits + 1, static_cast<std::size_t>(n - 1));
  }
  out += neg_exp ? "e-" : "e+";
  char ebuf[8];
  // The exponent is written without leading zeros, so the "e+20" of to_chars stays "e+20" and
  // "e-07" becomes "e-7".
  auto eres = std::to_chars(ebuf, ebuf + sizeof ebuf, neg_exp ? -exp : exp);
  out.append(ebuf, eres.ptr);
}

std::string format_float(double d) {
  std::string s;
  append_float(s, d);
  return s;
}

}  // namespace tavro::json
