/*
 * Tests Reader and parse_value together with write_json, against tables of accepted and refused
 * text. Accepted text is checked by writing the parsed Value back and comparing strings, which
 * shows number kinds, key order and duplicate-key handling at once. Refused text is checked by its
 * exact error message, with line and column. Further tables cover the 127-level nesting limit for
 * both parse_value and skip_value, the messages of typed reads such as read_u32, and UTF-8
 * checking in strings and keys for parsing, skipping and read_string.
 */
#include <string>

#include <gtest/gtest.h>

#include "json/reader.h"
#include "json/writer.h"

namespace tavro::json {
namespace {

// A row whose error is empty must parse and write back as written; otherwise parse_value must fail
// with exactly that message.
struct ParseRow {
  const char* name;
  std::string text;
  std::string written;  // write_json of the parsed value; empty when refused
  std::string error;
};

TEST(Reader, GenericValuesReadAndWriteBack) {
  const ParseRow rows[] = {
      {"unsigned stays an integer", "7", "7", ""},
      {"float stays a float", "7.0", "7.0", ""},
      {"exponent makes a float", "7e0", "7.0", ""},
      {"negative integer", "-7", "-7", ""},
      {"largest unsigned", "18446744073709551615", "18446744073709551615", ""},
      {"too big for an integer becomes a float", "18446744073709551616", "1.8446744073709552e+19", ""},
      {"smallest signed", "-9223372036854775808", "-9223372036854775808", ""},
      {"below the signed range becomes a float", "-9223372036854775809", "-9.223372036854776e+18", ""},
      {"underflow reads as zero", "1e-400", "0.0", ""},
      {"negative underflow keeps its sign", "-1e-400", "-0.0", ""},
      {"white space around and inside", " \t\r\n[ 1 , { \"a\" : null } ]\n", "[1,{\"a\":null}]", ""},
      {"object keys in byte order", R"({"b":1,"B":2,"a":3,"":4})", R"({"":4,"B":2,"a":3,"b":1})", ""},
      {"repeated key keeps the later value", R"({"t":1,"t":2.5})", R"({"t":2.5})", ""},
      {"members t, rel, at come back as at, rel, t",
       R"({"t":12.5,"rel":"a/01.mp3","at":1700000000000})",
       R"({"at":1700000000000,"rel":"a/01.mp3","t":12.5})", ""},
      {"nested values", R"([true,false,null,"x",[],{}])", R"([true,false,null,"x",[],{}])", ""},
      {"empty text", "", "", "EOF while parsing a value at line 1 column 0"},
      {"blank text", "  \n ", "", "EOF while parsing a value at line 2 column 1"},
      {"byte-order mark is not white space", "\xef\xbb\xbf{}", "", "expected value at line 1 column 1"},
      {"trailing comma in array", "[1,]", "", "trailing comma at line 1 column 4"},
      {"trailing comma in object", R"({"a":1,})", "", "trailing comma at line 1 column 8"},
      {"missing comma", "[1 2]", "", "expected `,` or `]` at line 1 column 4"},
      {"missing colon", R"({"a" 1})", "", "expected `:` at line 1 column 6"},
      {"key not a string", "{1:2}", "", "key must be a string at line 1 column 2"},
      {"second value after the first", "{} {}", "", "trailing characters at line 1 column 4"},
      {"unclosed array", "[1", "", "EOF while parsing a list at line 1 column 2"},
      {"unclosed object", R"({"a":1)", "", "EOF while parsing an object at line 1 column 6"},
      {"leading zero", "01", "", "trailing characters at line 1 column 2"},
      {"point without digits", "1.", "", "EOF while parsing a value at line 1 column 2"},
      {"exponent without digits", "1e+x", "", "invalid number at line 1 column 4"},
      {"plus sign", "+1", "", "expected value at line 1 column 1"},
      {"misspelt literal", "nul", "", "EOF while parsing a value at line 1 column 3"},
      {"wrong literal", "tru3", "", "expected ident at line 1 column 4"},
      {"number beyond a double", "[1e400]", "", "number out of range at line 1 column 6"},
      {"long digits beyond a double", "-" + std::string(400, '9') + ".5", "",
       "number out of range at line 1 column 403"},
      {"line and column count from the last line feed", "[\n  1,\n  x]", "",
       "expected value at line 3 column 3"},
  };
  for (const ParseRow& row : rows) {
    SCOPED_TRACE(row.name);
    auto v = parse_value(row.text);
    if (row.error.empty()) {
      ASSERT_TRUE(v.ok()) << v.error().message;
      // Comparing written text checks kind and member order together; "7e0" must come back as
      // "7.0", and the keys come back sorted by bytes.
      EXPECT_EQ(write_json(*v), row.written);
    } else {
      ASSERT_FALSE(v.ok()) << write_json(*v);
      EXPECT_EQ(v.error().message, row.error);
    }
  }
}

// 7, -7 and 7.0 parse to three distinct kinds. The kUint 7 compares unequal to Value(7.0), yet
// as_number still yields 7.0 for it.
TEST(Reader, KindsStayApart) {
  auto v = parse_value(R"([7,-7,7.0])");
  ASSERT_TRUE(v.ok());
  const Value::Array& a = *v->as_array();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].kind(), Value::Kind::kUint);
  EXPECT_EQ(a[1].kind(), Value::Kind::kInt);
  EXPECT_EQ(a[2].kind(), Value::Kind::kFloat);
  EXPECT_NE(a[0], Value(7.0));
  EXPECT_EQ(a[0].as_number(), 7.0);
}

// Wraps a 0 in the given number of levels. For '{' each level is {"k": (5 characters), so 127
// objects put 635 characters before the 0.
std::string nested(int levels, char open, char close) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += open == '{' ? std::string("{\"k\":") : std::string(1, open);
  s += "0";
  for (int i = 0; i < levels; ++i) s += close;
  return s;
}

struct DepthRow {
  const char* name;
  std::string text;
  bool ok;
  std::string error;
};

TEST(Reader, NestingLimitIs127Levels) {
  std::string mixed_128;
  // 64 copies of [{"k": make 128 levels that alternate between array and object.
  for (int i = 0; i < 64; ++i) mixed_128 += "[{\"k\":";
  mixed_128 += "0";
  for (int i = 0; i < 64; ++i) mixed_128 += "}]";
  // The error column is where the 128th opener is read. For 128 arrays that is column 128. For
  // objects, at 5 characters per level, it is 127*5+1 = 636. In the mixed text, each pair takes 6
  // characters, and the 128th level is the '{' of the 64th pair, at 63*6+2 = 380.
  const DepthRow rows[] = {
      {"127 arrays", nested(127, '[', ']'), true, ""},
      {"128 arrays", nested(128, '[', ']'), false, "recursion limit exceeded at line 1 column 128"},
      {"127 objects", nested(127, '{', '}'), true, ""},
      {"128 objects", nested(128, '{', '}'), false, "recursion limit exceeded at line 1 column 636"},
      {"128 mixed levels", mixed_128, false, "recursion limit exceeded at line 1 column 380"},
  };
  for (const DepthRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Generic values and skipped values keep the same limit.
    auto v = parse_value(row.text);
    // skip_value runs on its own Reader and must also pass finish. It must accept and refuse the
    // same rows as parse_value, with the same message.
    Reader skip(row.text);
    bool skipped = skip.skip_value() && skip.finish();
    EXPECT_EQ(v.ok(), row.ok);
    EXPECT_EQ(skipped, row.ok);
    if (!row.ok) {
      EXPECT_EQ(v.error().message, row.error);
      EXPECT_EQ(skip.error().message, row.error);
    }
  }
}

struct TypedRow {
  const char* name;
  std::string text;
  std::string error;  // empty when read
};

TEST(Reader, TypedReadsDescribeWhatTheyFound) {
  // The lambdas capture nothing, so the unary + at each use turns them into plain function
  // pointers that fit Row::read.
  auto u32 = [](Reader& r) { std::uint32_t v; return r.read_u32(v); };
  auto u8 = [](Reader& r) { std::uint8_t v; return r.read_u8(v); };
  auto u64 = [](Reader& r) { std::uint64_t v; return r.read_u64(v); };
  auto str = [](Reader& r) { std::string v; return r.read_string(v); };
  auto boolean = [](Reader& r) { bool v; return r.read_bool(v); };
  auto f64 = [](Reader& r) { double v; return r.read_f64(v); };
  struct Row {
    const char* name;
    std::string text;
    bool (*read)(Reader&);
    std::string error;
  };
  // Messages name what was found and what was expected. A float is shown in written form, so "5e0"
  // reports `5.0`. "-0" still reads as a u64, and an integer reads as an f64.
  const Row rows[] = {
      {"u32 largest", "4294967295", +u32, ""},
      {"u32 one too many", "4294967296", +u32, "invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
      {"u32 negative", "-1", +u32, "invalid value: integer `-1`, expected u32 at line 1 column 2"},
      {"u32 whole float", "1.0", +u32, "invalid type: floating point `1.0`, expected u32 at line 1 column 3"},
      {"u64 whole float", "5.0", +u64, "invalid type: floating point `5.0`, expected u64 at line 1 column 3"},
      {"u64 exponent", "5e0", +u64, "invalid type: floating point `5.0`, expected u64 at line 1 column 3"},
      {"u64 beyond 64 bits", "18446744073709551616", +u64,
       "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 20"},
      {"u64 minus zero", "-0", +u64, ""},
      {"u8 256", "256", +u8, "invalid value: integer `256`, expected u8 at line 1 column 3"},
      {"u8 string", R"("2")", +u8, "invalid type: string \"2\", expected u8 at line 1 column 3"},
      {"string given null", "null", +str, "invalid type: null, expected a string at line 1 column 4"},
      {"string given map", R"({"a":[1]})", +str, "invalid type: map, expected a string at line 1 column 9"},
      {"string given sequence", "[1]", +str, "invalid type: sequence, expected a string at line 1 column 3"},
      {"boolean given 0", "0", +boolean, "invalid type: integer `0`, expected a boolean at line 1 column 1"},
      {"boolean given true", "true", +boolean, ""},
      {"f64 given integer", "3600", +f64, ""},
      {"f64 given boolean", "false", +f64, "invalid type: boolean `false`, expected f64 at line 1 column 5"},
      {"f64 given null", "null", +f64, "invalid type: null, expected f64 at line 1 column 4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Reader r(row.text);
    // finish runs only after a successful read. The next check requires an empty message on
    // success, so one column covers both outcomes.
    bool ok = row.read(r) && r.finish();
    EXPECT_EQ(ok, row.error.empty());
    EXPECT_EQ(r.error().message, row.error);
  }
}

// Text that is not UTF-8 cannot be read back by those the value is handed
// to, so the reader refuses it in values and keys alike; every well-formed
// edge of the encoding still reads.
TEST(Reader, StringsMustBeUtf8) {
  struct Row {
    const char* name;
    std::string text;
    std::string error;  // empty when read
  };
  // Each column names the byte that starts the refused sequence, not the byte that breaks it. The
  // opening quote is column 1, so a bad sequence right after it reports column 2, even when the
  // text is cut short.
  const Row rows[] = {
      {"two bytes", "\"\xC3\xA9\"", ""},
      {"three bytes", "\"\xE2\x82\xAC\"", ""},
      {"four bytes", "\"\xF0\x9F\x8E\xA7\"", ""},
      {"last before surrogates", "\"\xED\x9F\xBF\"", ""},
      {"largest code point", "\"\xF4\x8F\xBF\xBF\"", ""},
      {"valid key", "{\"\xC3\xA9\":1}", ""},
      {"two stray bytes", "\"\xFF\xFE\"", "invalid unicode code point at line 1 column 2"},
      {"stray continuation", "\"a\x80\"", "invalid unicode code point at line 1 column 3"},
      {"overlong slash", "\"\xC0\xAF\"", "invalid unicode code point at line 1 column 2"},
      {"overlong three bytes", "\"\xE0\x80\xAF\"", "invalid unicode code point at line 1 column 2"},
      {"overlong four bytes", "\"\xF0\x80\x80\xAF\"", "invalid unicode code point at line 1 column 2"},
      {"encoded surrogate", "\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 2"},
      {"above U+10FFFF", "\"\xF4\x90\x80\x80\"", "invalid unicode code point at line 1 column 2"},
      {"F5 lead byte", "\"\xF5\x80\x80\x80\"", "invalid unicode code point at line 1 column 2"},
      {"cut before the quote", "\"\xE2\x82\"", "invalid unicode code point at line 1 column 2"},
      {"cut at the end of the text", "\"\xE2\x82", "invalid unicode code point at line 1 column 2"},
      {"in a key", "{\"K\xFF\":1}", "invalid unicode code point at line 1 column 4"},
      {"after an escape", "[\"\\n\xFF\"]", "invalid unicode code point at line 1 column 5"},
      {"on a later line", "[\n\"\xFF\"]", "invalid unicode code point at line 2 column 2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Result<Value> value = parse_value(row.text);
    EXPECT_EQ(value.ok(), row.error.empty());
    if (!value) {
      EXPECT_EQ(value.error().message, row.error);
    }
    // Skipping must refuse exactly the rows that parsing refuses.
    Reader skipping(row.text);
    EXPECT_EQ(skipping.skip_value() && skipping.finish(), row.error.empty());
    std::string s;
    Reader typed(row.text);
    // read_string is tried only when the text begins with a string; its result is checked without
    // finish.
    if (row.text.front() == '"') {
      EXPECT_EQ(typed.read_string(s), row.error.empty());
    }
  }
}

}  // namespace
}  // namespace tavro::json
