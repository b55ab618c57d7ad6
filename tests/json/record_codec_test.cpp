/*
 * Tests the table-driven record codec. A constexpr array of Field entries is built by helpers such
 * as text, uint and boolean, then wrapped in a Codec that holds a name, a count of required
 * leading fields and, optionally, Form::kTuple. read_record takes a Pair as an object, with
 * members in any order and unknown members skipped, or as an array in table order. Further tests
 * cover the tuple form, which reads only arrays, the output of write_record and write_records and
 * reading it back, and read_map and write_map, which pass each member value through a callback.
 */
#include <cmath>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "json/record_codec.h"

namespace tavro::json {
namespace {

// A small record with two required leading fields and one optional one.
struct Pair {
  std::string a;
  std::uint64_t b = 0;
  bool c = false;
};

// Table order is the order of the array form. The 2 in kPair makes a and b required and leaves c
// optional.
constexpr Field<Pair> kFields[] = {text<&Pair::a>("a"), uint<&Pair::b>("b"), boolean<&Pair::c>("c")};
constexpr Codec<Pair> kPair{"struct Pair", kFields, 2};

// Used directly by the table test and as the value reader in the map test.
bool read_pair(Reader& r, Pair& p) { return read_record(r, kPair, p); }

// A table longer than the word of fields met does not build.
static_assert(std::is_constructible_v<Codec<Pair>, std::string_view, const Field<Pair> (&)[kMaxFields]>);
// Both bounds are checked through type traits, so a table one entry too long fails at compile time
// instead of in a running test.
static_assert(!std::is_constructible_v<Codec<Pair>, std::string_view, const Field<Pair> (&)[kMaxFields + 1]>);

struct Row {
  const char* name;
  std::string text;
  std::string a;
  std::uint64_t b;
  bool c;
  std::string error;
};

// A missing-field error names the first required field absent and points at the closing brace, as
// in column 10 for {"c":true}. Length errors count every element, including those past the third.
TEST(RecordReader, BothFormsAndTheirErrors) {
  const Row rows[] = {
      {"object form", R"({"a":"x","b":2,"c":true})", "x", 2, true, ""},
      {"object in any order", R"({"c":true,"b":2,"a":"x"})", "x", 2, true, ""},
      {"optional member left out", R"({"a":"x","b":2})", "x", 2, false, ""},
      {"unknown member skipped", R"({"a":"x","zz":{"deep":[1,{"q":null}]},"b":2})", "x", 2, false, ""},
      {"unknown member twice is fine", R"({"z":1,"a":"x","z":2,"b":2})", "x", 2, false, ""},
      {"array form", R"(["x",2,true])", "x", 2, true, ""},
      {"array form without optional", R"(["x",2])", "x", 2, false, ""},
      {"names are case sensitive", R"({"A":"y","a":"x","b":2})", "x", 2, false, ""},
      {"duplicate field", R"({"a":"x","a":"x","b":2})", "", 0, false,
       "duplicate field `a` at line 1 column 13"},
      {"missing first required in order", R"({"c":true})", "", 0, false,
       "missing field `a` at line 1 column 10"},
      {"missing later required", R"({"a":"x"})", "", 0, false, "missing field `b` at line 1 column 9"},
      {"array too short", R"(["x"])", "", 0, false,
       "invalid length 1, expected struct Pair with 3 elements at line 1 column 5"},
      {"empty array", "[]", "", 0, false,
       "invalid length 0, expected struct Pair with 3 elements at line 1 column 2"},
      {"array too long counts every element", R"(["x",2,true,[1],5])", "", 0, false,
       "invalid length 5, expected struct Pair with 3 elements at line 1 column 18"},
      {"scalar in place of the record", R"("x")", "", 0, false,
       "invalid type: string \"x\", expected struct Pair at line 1 column 3"},
      {"malformed unknown member", R"({"a":"x","zz":[1,},"b":2})", "", 0, false,
       "expected value at line 1 column 18"},
      {"null for a field", R"({"a":null,"b":2})", "", 0, false,
       "invalid type: null, expected a string at line 1 column 9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reader r(row.text);
    Pair p;
    // finish must also succeed, so nothing may follow the record.
    bool ok = read_pair(r, p) && r.finish();
    ASSERT_EQ(ok, row.error.empty()) << r.error().message;
    if (ok) {
      EXPECT_EQ(p.a, row.a);
      EXPECT_EQ(p.b, row.b);
      EXPECT_EQ(p.c, row.c);
    } else {
      EXPECT_EQ(r.error().message, row.error);
    }
  }
}

// A record kept as a bare array, the way a chapter pair [start, title] is.
struct Mark {
  double at = 0.0;
  std::string note;
};

// number_or_null accepts null in place of the number, and a NaN value is written back as null.
constexpr Field<Mark> kMarkFields[] = {number_or_null<&Mark::at>("at"), text<&Mark::note>("note")};
// With Form::kTuple and an empty name, errors read "a tuple of size 2", and the object form is
// refused.
constexpr Codec<Mark> kMark{"", kMarkFields, 2, Form::kTuple};

TEST(RecordCodec, TupleFormReadsOnlyArrays) {
  const struct {
    const char* name;
    std::string text;
    std::string error;
  } rows[] = {
      {"pair", R"([1.5,"n"])", ""},
      {"null start reads as zero", R"([null,"n"])", ""},
      {"object form refused", R"({"at":1.5,"note":"n"})",
       "invalid type: map, expected a tuple of size 2 at line 1 column 21"},
      {"one element", "[1.5]", "invalid length 1, expected a tuple of size 2 at line 1 column 5"},
      {"three elements", R"([1.5,"n",{}])", "invalid length 3, expected a tuple of size 2 at line 1 column 12"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Reader r(row.text);
    Mark m;
    bool ok = read_record(r, kMark, m) && r.finish();
    ASSERT_EQ(ok, row.error.empty()) << r.error().message;
    if (!ok) {
      EXPECT_EQ(r.error().message, row.error);
    }
  }
}

TEST(RecordCodec, WriterFollowsTheTableAndReadsBack) {
  Writer w;
  // Each record is written as an object in table order. The quotes inside "\"y\"" are escaped, and
  // the largest u64 is written in full.
  write_records(w, kPair, {{"x", 2, true}, {"\"y\"", 18446744073709551615u, false}});
  EXPECT_EQ(w.text(), R"([{"a":"x","b":2,"c":true},{"a":"\"y\"","b":18446744073709551615,"c":false}])");
  Writer t;
  // The tuple form writes an array, and the NaN start becomes null.
  write_record(t, kMark, {std::nan(""), "n"});
  EXPECT_EQ(t.text(), R"([null,"n"])");

  Reader r(w.text());
  std::vector<Pair> back;
  ASSERT_TRUE(read_records(r, kPair, back) && r.finish()) << r.error().message;
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].a, "\"y\"");
  EXPECT_EQ(back[1].b, 18446744073709551615u);
}

TEST(RecordCodec, MapsReadAndWriteTheirMembers) {
  using PairMap = std::map<std::string, std::uint64_t>;
  const struct {
    const char* name;
    std::string text;
    PairMap want;
    bool ok;
  } rows[] = {
      {"empty", "{}", {}, true},
      {"two members", R"({"x":{"a":"1","b":2},"":["2",3]})", {{"x", 2}, {"", 3}}, true},
      {"a repeated name keeps the later value", R"({"x":["1",2],"x":["1",5]})", {{"x", 5}}, true},
      {"a refused value", R"({"x":["1",2],"y":["1"]})", {}, false},
      {"not an object", R"([["1",2]])", {}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Reader r(row.text);
    // got starts non-empty, yet the "empty" row expects {} afterwards, so a successful read_map
    // leaves only the members it read.
    PairMap got{{"left from before", 1}};
    // The callback reads one member value from the same Reader, accepting either form of Pair and
    // keeping only b. Returning false makes read_map fail, as in the "a refused value" row.
    const bool ok = read_map(r, got, [&r](std::uint64_t& b) {
      Pair p;
      if (!read_pair(r, p)) return false;
      b = p.b;
      return true;
    }) && r.finish();
    ASSERT_EQ(ok, row.ok) << r.error().message;
    if (ok) {
      EXPECT_EQ(got, row.want);
    }
  }

  Writer w;
  // Members come out in the map's key order, so "a\"" comes before "b", and the quote in the key
  // is escaped.
  write_map(w, PairMap{{"b", 2}, {"a\"", 1}}, [&w](std::uint64_t b) { write_record(w, kPair, {"", b, false}); });
  EXPECT_EQ(w.text(), R"({"a\"":{"a":"","b":1,"c":false},"b":{"a":"","b":2,"c":false}})");
}

}  // namespace
}  // namespace tavro::json
