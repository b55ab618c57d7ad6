/*
 * Tests read_record from json/record_reader.h, where a RecordShape describes the record and a
 * callback reads field i into the struct. The shape holds the name used in type errors, the text
 * used in length errors, the field names in array order and the count of required leading fields.
 * The same object forms, array forms and refusals as in the codec test run through this
 * callback-based reader.
 */
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "json/record_reader.h"

namespace tavro::json {
namespace {

// A small record with two required leading fields and one optional one.
struct Pair {
  std::string a;
  std::uint64_t b = 0;
  bool c = false;
};

constexpr std::array<std::string_view, 3> kFields = {"a", "b", "c"};
// The second string is quoted as it stands in length errors, as in "expected struct Pair with 3
// elements"; the first appears in type errors.
constexpr RecordShape kShape{"struct Pair", "struct Pair with 3 elements", kFields, 2};

bool read_pair(Reader& r, Pair& p) {
  // Called with the index of the field to read: in object form it comes from the member name's
  // place in kFields, and in array form from the element's position. The default case reads index
  // 2, which is c.
  return read_record(r, kShape, [&](std::size_t i) {
    switch (i) {
      case 0: return r.read_string(p.a);
      case 1: return r.read_u64(p.b);
      default: return r.read_bool(p.c);
    }
  });
}

struct Row {
  const char* name;
  std::string text;
  std::string a;
  std::uint64_t b;
  bool c;
  std::string error;
};

// An unknown member is skipped whole, with any nesting, but a malformed one still fails at its own
// bad character, column 18 in the "malformed unknown member" row.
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

}  // namespace
}  // namespace tavro::json
