/*
 * Checks the exact text Writer produces for each row's sequence of calls, and that nlohmann::json
 * accepts it. This pins comma placement between members, array items and raw fragments, escaping
 * of keys, and the full 64-bit integer range. The second test parses text with parse_value and
 * writes it back with write_json, requiring identical bytes, so number spellings survive the round
 * trip.
 */
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "json/reader.h"
#include "json/writer.h"

namespace tavro::json {
namespace {

// build drives a fresh Writer; text is its exact expected output.
struct Row {
  const char* name;
  std::function<void(Writer&)> build;
  std::string text;
};

TEST(Writer, CommasAndNesting) {
  const Row rows[] = {
      {"empty object", [](Writer& w) { w.begin_object(); w.end_object(); }, "{}"},
      {"empty array", [](Writer& w) { w.begin_array(); w.end_array(); }, "[]"},
      {"members", [](Writer& w) {
         w.begin_object();
         w.key("a"); w.uint(1);
         w.key("b"); w.integer(-2);
         // A double with a whole value still prints a fractional part, 3.0 here, unlike uint and
         // integer.
         w.key("c"); w.number(3.0);
         w.key("d"); w.boolean(false);
         w.key("e"); w.null();
         w.key("f"); w.string("x");
         w.end_object();
       }, R"({"a":1,"b":-2,"c":3.0,"d":false,"e":null,"f":"x"})"},
      {"nested containers", [](Writer& w) {
         w.begin_array();
         w.begin_array(); w.end_array();
         w.begin_object(); w.key("k"); w.begin_array(); w.uint(1); w.uint(2); w.end_array(); w.end_object();
         w.begin_object(); w.end_object();
         w.end_array();
       }, R"([[],{"k":[1,2]},{}])"},
      {"raw values take commas too", [](Writer& w) {
         // raw inserts its text as given, yet counts as a value when commas are placed.
         w.begin_array(); w.raw("{\"x\":1}"); w.raw("2"); w.end_array();
       }, R"([{"x":1},2])"},
      {"keys are escaped", [](Writer& w) {
         w.begin_object(); w.key("a\"b\n"); w.uint(0); w.end_object();
       }, R"({"a\"b\n":0})"},
      {"integer limits", [](Writer& w) {
         w.begin_array();
         w.uint(std::numeric_limits<std::uint64_t>::max());
         // Both extremes print in full: 20 digits for the unsigned maximum, and 19 digits plus the
         // sign for the signed minimum.
         w.integer(std::numeric_limits<std::int64_t>::min());
         w.end_array();
       }, "[18446744073709551615,-9223372036854775808]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Writer w;
    row.build(w);
    EXPECT_EQ(w.text(), row.text);
    EXPECT_NO_THROW(nlohmann::json::parse(w.text()));
  }
}

TEST(Writer, GenericValueWritesBackAsRead) {
  // Integers at both 64-bit ends sit beside 0.0 and -0.0. The parsed value must keep integers
  // apart from doubles and keep the sign of zero. 1e+16 must also come back in the same spelling.
  const char* const texts[] = {
      R"({"a":[1,-1,1.5,1e+16,true,false,null,"s",{}],"b":{"c":[]}})",
      R"([18446744073709551615,-9223372036854775808,0.0,-0.0])",
      R"("")",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    auto v = parse_value(text);
    ASSERT_TRUE(v.ok()) << v.error().message;
    EXPECT_EQ(write_json(*v), text);
  }
}

}  // namespace
}  // namespace tavro::json
