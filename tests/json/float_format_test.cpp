/*
 * Checks format_float against a table of fixed cases and then against 200000 generated doubles.
 * The table pins where plain notation gives way to exponent form (from 1e16 up, and below 1e-5),
 * that whole values keep a trailing ".0", and that NaN and both infinities become null. The random
 * test reads each text back through Reader::read_f64 and through nlohmann::json, and requires the
 * same bits both times. It also compares the significant digits with the shortest output of
 * std::to_chars.
 */
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json/reader.h"
#include "json/writer.h"

namespace tavro::json {
namespace {

// One expected formatting: name labels the row in failure output, and text is the exact string
// format_float must return for value.
struct FloatRow {
  const char* name;
  double value;
  const char* text;
};

TEST(FloatFormat, PlainAndExponentForms) {
  const double inf = std::numeric_limits<double>::infinity();
  const FloatRow rows[] = {
      {"whole value gets .0", 3600.0, "3600.0"},
      {"1e15 is still plain", 1e15, "1000000000000000.0"},
      {"largest plain value", 9999999999999998.0, "9999999999999998.0"},
      {"1e16 switches to exponent", 1e16, "1e+16"},
      {"exponent keeps its fraction", 1.5e16, "1.5e+16"},
      {"small exponent form", 2.5e-7, "2.5e-7"},
      {"1e-5 is the smallest plain", 0.00001, "0.00001"},
      {"1e-6 is exponent", 1e-6, "1e-6"},
      {"just under 1e-5", 0.000009999, "9.999e-6"},
      {"leading zeros after point", 0.00001234, "0.00001234"},
      {"half", 0.5, "0.5"},
      {"shortest digits", 0.1, "0.1"},
      {"plain fraction", 1234.5, "1234.5"},
      {"negative", -1.5, "-1.5"},
      {"zero", 0.0, "0.0"},
      {"negative zero", -0.0, "-0.0"},
      {"negative exponent form", -2.5e-7, "-2.5e-7"},
      {"three-digit exponent", 1e300, "1e+300"},
      {"largest double", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {"smallest normal", std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {"smallest subnormal", std::numeric_limits<double>::denorm_min(), "5e-324"},
      {"big integer above 2^53", 123456789012345680.0, "1.2345678901234568e+17"},
      {"NaN", std::nan(""), "null"},
      {"infinity", inf, "null"},
      {"negative infinity", -inf, "null"},
  };
  for (const FloatRow& row : rows) {
    // SCOPED_TRACE tags each failure with the row name, so one run reports every mismatching row.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(format_float(row.value), row.text);
  }
}

// Significant digits of the shortest scientific form, e.g. "25" for 2.5e-7.
std::string shortest_digits(double d) {
  // 40 bytes is ample: the longest shortest form of a double, such as "1.7976931348623157e+308",
  // is 23 characters.
  char buf[40];
  // With no precision argument, to_chars writes the shortest digits that read back exactly. fabs
  // drops the sign, so only digits and the point come before the 'e'.
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
  std::string out;
  for (char* p = buf; p < r.ptr && *p != 'e'; ++p) {
    if (*p != '.') out += *p;
  }
  return out;
}

// Reduces format_float output to the digit string shortest_digits gives, so plain and exponent
// forms compare. For example, "0.00001234" gives "1234" and "3600.0" gives "36".
std::string significant_digits(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == 'e') break;
    if (c >= '0' && c <= '9') out += c;
  }
  // An all-zero digit string has no first non-zero digit and is erased entirely.
  std::size_t first = out.find_first_not_of('0');
  out.erase(0, first == std::string::npos ? out.size() : first);
  while (!out.empty() && out.back() == '0') out.pop_back();
  return out;
}

TEST(FloatFormat, RandomDoublesRoundTripBitExact) {
  std::mt19937_64 gen(20261213);
  std::uniform_real_distribution<double> seconds(0.0, 200000.0);
  int checked = 0;
  for (int i = 0; i < 200000; ++i) {
    // Half raw bit patterns (every exponent), half durations like the records hold.
    double d = (i % 2 == 0) ? std::bit_cast<double>(gen()) : seconds(gen);
    if (!std::isfinite(d)) continue;
    std::string text = format_float(d);

    Reader r(text);
    double back = 0.0;
    ASSERT_TRUE(r.read_f64(back) && r.finish()) << text << ": " << r.error().message;
    // Bits are compared, not values, so 0.0 against -0.0 or a last-bit difference fails.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(d)) << text;

    // An independent reader agrees, so the text is plain JSON.
    double theirs = nlohmann::json::parse(text).get<double>();
    ASSERT_EQ(std::bit_cast<std::uint64_t>(theirs), std::bit_cast<std::uint64_t>(d)) << text;

    // No digit more than the shortest form needs.
    if (d != 0.0) {
      std::string want = shortest_digits(d);
      while (!want.empty() && want.back() == '0') want.pop_back();
      ASSERT_EQ(significant_digits(text), want) << text;
    }
    ++checked;
  }
  // Only raw patterns whose exponent bits are all ones are skipped, about 1 in 2048 of the 100000
  // raw draws, so roughly 50 skips are expected.
  EXPECT_GT(checked, 190000);
}

}  // namespace
}  // namespace tavro::json
