// PcBook through the text reader, the value reader and the writer: one table
// of inputs with what each reader makes of them, every accepted record
// written and read back, and the writer's exact bytes.

#include <optional>

#include <gtest/gtest.h>

#include "json/reader.h"
#include "pcbooks/pc_book_json.h"

namespace tavro::pcbooks {
namespace {

// Serializes one record through a fresh Writer and returns the text, which the round-trip checks
// compare byte for byte.
std::string written(const PcBook& b) {
  json::Writer w;
  write_pc_book(w, b);
  return w.take();
}

// A record with every field at its default except the id, the one field both readers demand.
PcBook with_id(std::string id) {
  PcBook b;
  b.id = std::move(id);
  return b;
}

// The record the text reader makes of `text`, or nothing.
std::optional<PcBook> from_text(std::string_view text) {
  // Drops the error so table rows can compare a refusal with std::nullopt; RefusalsNameTheirCause
  // checks the messages themselves.
  auto read = parse_pc_book_text(text);
  if (!read) return std::nullopt;
  return *read;
}

// The record the value reader makes of `text` once parsed, or nothing (also
// when the text does not parse at all).
std::optional<PcBook> from_value(std::string_view text) {
  // A text that does not parse and a parsed value the record reader refuses both give nothing, so
  // the rows cannot tell these two cases apart.
  auto parsed = json::parse_value(text);
  if (!parsed) return std::nullopt;
  auto read = pc_book_from_value(*parsed);
  if (!read) return std::nullopt;
  return *read;
}

// The writer's exact output for example(): fields in a fixed order, doubles always written with a
// fraction, and each chapter and file as an object of named members.
const char kExample[] =
    R"({"id":"b7","title":"The Quiet Harbour","author":"Mara Lenn","series":"Harbour Tales","order":"2",)"
    R"("dur":4000.5,"chapters":[{"t":0.0,"title":"Opening","file":0,"auto":false},)"
    R"({"t":1800.25,"title":"Storm","file":1,"auto":false}],)"
    R"("files":[{"rel":"Harbour 2/01.mp3","size":288,"dur":1800.25,"start":0.0},)"
    R"({"rel":"Harbour 2/02.mp3","size":352,"dur":2200.25,"start":1800.25}],)"
    R"("bytes":640,"cover":true,"here":"getting"})";

// The second file starts where the first file's duration ends, at 1800.25, and bytes is 288 plus
// 352, or 640.
PcBook example() {
  PcBook b;
  b.id = "b7";
  b.title = "The Quiet Harbour";
  b.author = "Mara Lenn";
  b.series = "Harbour Tales";
  b.order = "2";
  b.dur = 4000.5;
  b.chapters = {{0.0, "Opening", 0, false}, {1800.25, "Storm", 1, false}};
  b.files = {{"Harbour 2/01.mp3", 288, 1800.25, 0.0}, {"Harbour 2/02.mp3", 352, 2200.25, 1800.25}};
  b.bytes = 640;
  b.cover = true;
  b.here = "getting";
  return b;
}

// Each row feeds one input to both readers. The text reader refuses repeated keys, while the value
// reader sees a parsed value in which the last repeat has already won; on every other row the two
// agree. A record is either an object of named fields or an array of up to eleven in fixed order,
// with missing trailing elements taking defaults.
TEST(PcBookJson, ReadersTable) {
  PcBook titled = with_id("x");
  titled.title = "The Quiet Harbour";
  PcBook hour = with_id("a");
  hour.dur = 3600.0;
  PcBook biggest = with_id("a");
  biggest.bytes = UINT64_MAX;
  PcBook bare_file = with_id("a");
  bare_file.files = {{"a.mp3", 0, 0.0, 0.0}};
  PcBook chapter = with_id("a");
  chapter.chapters = {{0.0, "A", 0, false}};
  // The example without its lists, to match the array row that gives both lists empty.
  PcBook eleven = example();
  eleven.chapters.clear();
  eleven.files.clear();

  struct Row {
    const char* name;
    std::string input;
    std::optional<PcBook> text;   // what parse_pc_book_text gives; nothing when refused
    std::optional<PcBook> value;  // what pc_book_from_value gives
  };
  // Byte counts must be non-negative integers with no fraction or exponent that fit in 64 bits,
  // while a duration accepts an integer. Null is refused for the id, text fields and the duration
  // alike.
  const Row rows[] = {
      {"object with the id alone", R"({"id":"x"})", with_id("x"), with_id("x")},
      {"array with the id alone", R"(["x"])", with_id("x"), with_id("x")},
      {"array ending early", R"(["x","The Quiet Harbour"])", titled, titled},
      {"the example", kExample, example(), example()},
      {"white space around", " \t\r\n{\"id\":\"x\"}\n ", with_id("x"), with_id("x")},
      {"all eleven in array form",
       R"(["b7","The Quiet Harbour","Mara Lenn","Harbour Tales","2",4000.5,[],[],640,true,"getting"])", eleven,
       eleven},
      {"empty array: no id", "[]", std::nullopt, std::nullopt},
      {"empty object: no id", "{}", std::nullopt, std::nullopt},
      {"title without id", R"({"title":"T"})", std::nullopt, std::nullopt},
      {"empty id is a text", R"({"id":""})", with_id(""), with_id("")},
      {"escaped key names the field", R"({"i\u0064":"x"})", with_id("x"), with_id("x")},
      {"repeated key: text refuses, the parse keeps the last", R"({"id":"a","id":"b"})", std::nullopt,
       with_id("b")},
      {"keys are case-sensitive", R"({"id":"a","Title":"T"})", with_id("a"), with_id("a")},
      {"unknown key with a deep value", R"({"id":"a","junk":{"deep":[1,2,{}]}})", with_id("a"), with_id("a")},
      {"unknown key with a broken value", R"({"id":"a","junk":[1,}})", std::nullopt, std::nullopt},
      {"null text", R"({"id":"a","series":null})", std::nullopt, std::nullopt},
      {"null id", R"({"id":null})", std::nullopt, std::nullopt},
      {"null duration", R"({"id":"a","dur":null})", std::nullopt, std::nullopt},
      {"integer duration", R"({"id":"a","dur":3600})", hour, hour},
      {"number as text", R"({"id":7})", std::nullopt, std::nullopt},
      {"negative bytes", R"({"id":"a","bytes":-1})", std::nullopt, std::nullopt},
      {"bytes with a fraction", R"({"id":"a","bytes":1.0})", std::nullopt, std::nullopt},
      {"bytes with an exponent", R"({"id":"a","bytes":1e3})", std::nullopt, std::nullopt},
      {"largest bytes", R"({"id":"a","bytes":18446744073709551615})", biggest, biggest},
      {"bytes beyond 64 bits", R"({"id":"a","bytes":18446744073709551616})", std::nullopt, std::nullopt},
      {"cover as a number", R"({"id":"a","cover":1})", std::nullopt, std::nullopt},
      {"twelve elements", R"(["a","","","","",0,[],[],0,false,"",""])", std::nullopt, std::nullopt},
      {"a string is no record", R"("a")", std::nullopt, std::nullopt},
      {"files element without rel", R"({"id":"a","files":[{"size":5}]})", std::nullopt, std::nullopt},
      {"files element as an array of its rel", R"({"id":"a","files":[["a.mp3"]]})", bare_file, bare_file},
      {"files element that is a string", R"({"id":"a","files":["a.mp3"]})", std::nullopt, std::nullopt},
      {"files element of five", R"({"id":"a","files":[["a.mp3",0,0,0,0]]})", std::nullopt, std::nullopt},
      {"files not an array", R"({"id":"a","files":{}})", std::nullopt, std::nullopt},
      {"chapter without auto", R"({"id":"a","chapters":[{"t":0,"title":"A","file":0}]})", chapter, chapter},
      {"chapter without file", R"({"id":"a","chapters":[{"t":0,"title":"A"}]})", std::nullopt, std::nullopt},
      {"chapter array of two", R"({"id":"a","chapters":[[0,"A"]]})", std::nullopt, std::nullopt},
      {"chapter array of three", R"({"id":"a","chapters":[[0,"A",0]]})", chapter, chapter},
      {"second object after the record", R"({"id":"a"}{})", std::nullopt, std::nullopt},
      {"stray text after the record", R"({"id":"a"} x)", std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<PcBook> text = from_text(row.input);
    std::optional<PcBook> value = from_value(row.input);
    // Presence is asserted first, so the dereferences below run only when both sides hold a
    // record.
    ASSERT_EQ(text.has_value(), row.text.has_value());
    ASSERT_EQ(value.has_value(), row.value.has_value());
    if (text) {
      EXPECT_EQ(*text, *row.text);
    }
    if (value) {
      EXPECT_EQ(*value, *row.value);
    }
    // Whatever was accepted writes text that both readers give back as it
    // was, and writing that again gives the same bytes.
    for (const std::optional<PcBook>& read : {text, value}) {
      if (!read) continue;
      // Writing and reading back must give the same record through both readers, and writing again
      // the same bytes, so written text is a fixed point of the readers.
      const std::string once = written(*read);
      EXPECT_EQ(from_text(once), read) << once;
      EXPECT_EQ(from_value(once), read) << once;
      EXPECT_EQ(written(*from_text(once)), once);
    }
  }
}

// Refusals from the text reader start with a message naming the cause: a wrong array length with
// the expected count, a missing field or a duplicate field, also inside nested file records.
TEST(PcBookJson, RefusalsNameTheirCause) {
  struct Row {
    const char* input;
    const char* error;
  };
  const Row rows[] = {
      {"[]", "invalid length 0, expected struct PcBook with 11 elements"},
      {R"({"title":"T"})", "missing field `id`"},
      {R"({"id":"a","id":"b"})", "duplicate field `id`"},
      {R"({"id":"a","files":[[]]})", "invalid length 0, expected struct PcFile with 4 elements"},
      {R"({"id":"a","files":[{"size":5}]})", "missing field `rel`"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    auto read = parse_pc_book_text(row.input);
    ASSERT_FALSE(read.ok());
    // Only the start is compared, so any text after the cause may vary.
    EXPECT_TRUE(read.error().message.starts_with(row.error)) << read.error().message;
  }
}

// Defaults are written in full, so a record with only the id set still gets all eleven keys.
TEST(PcBookJson, WriterBytes) {
  EXPECT_EQ(written(example()), kExample);
  EXPECT_EQ(written(with_id("x")),
            R"({"id":"x","title":"","author":"","series":"","order":"","dur":0.0,"chapters":[],"files":[],)"
            R"("bytes":0,"cover":false,"here":""})");

  struct FloatRow {
    double dur;
    const char* text;
  };
  // Whole numbers gain a .0. Exponent form appears for 1e16 and for 0.0000015, but 1e15 is written
  // in full and 0.00001 plainly.
  const FloatRow floats[] = {
      {0.0, "0.0"},          {3600.0, "3600.0"},   {1234.5, "1234.5"}, {0.00012, "0.00012"},
      {1e16, "1e+16"},       {0.0000015, "1.5e-6"}, {-2.5, "-2.5"},    {1e15, "1000000000000000.0"},
      {0.00001, "0.00001"},
  };
  for (const FloatRow& row : floats) {
    SCOPED_TRACE(row.text);
    PcBook b = with_id("");
    b.dur = row.dur;
    const std::string out = written(b);
    // The trailing comma pins the end of the number, so a longer rendering of the same value would
    // not match.
    EXPECT_NE(out.find(std::string(R"("dur":)") + row.text + ","), std::string::npos) << out;
  }

  PcBook b = with_id("q\"b\\s/\x7f\xc3\xa9");
  b.title = std::string("\b\t\n\f\r\x01\x1f", 7);
  const std::string out = written(b);
  EXPECT_TRUE(out.starts_with(R"({"id":"q\"b\\s/)"
                              "\x7f\xc3\xa9"
                              R"(","title":"\b\t\n\f\r\u0001\u001f",)"))
      << out;
}

// A list is a JSON array of records in either form. One bad record or trailing text refuses the
// whole list, and the file and chapter readers take a value that is already parsed.
TEST(PcBookJson, ListsAndParts) {
  // White space around the array is allowed, as it is around a single record.
  auto list = parse_pc_book_list(" [" + std::string(kExample) + R"(,["x"]] )");
  ASSERT_TRUE(list.ok()) << list.error().message;
  EXPECT_EQ(*list, (std::vector<PcBook>{example(), with_id("x")}));
  EXPECT_EQ(write_pc_books(*list), "[" + std::string(kExample) + "," + written(with_id("x")) + "]");
  EXPECT_EQ(write_pc_books({}), "[]");
  // One bad record refuses the whole list.
  EXPECT_FALSE(parse_pc_book_list(R"([{"id":"a"},{"title":"no id"}])").ok());
  // Text after the closing bracket, even a second array, refuses the list.
  EXPECT_FALSE(parse_pc_book_list(R"([{"id":"a"}] [])").ok());

  // A file array may stop early and a file object may omit members, both taking zero defaults; a
  // negative size is refused as it is for bytes.
  auto files = pc_files_from_value(*json::parse_value(R"([["a.mp3",5],{"rel":"b.mp3","start":2}])"));
  ASSERT_TRUE(files.ok()) << files.error().message;
  EXPECT_EQ(*files, (std::vector<PcFile>{{"a.mp3", 5, 0.0, 0.0}, {"b.mp3", 0, 0.0, 2.0}}));
  EXPECT_FALSE(pc_files_from_value(*json::parse_value(R"([{"rel":"a","size":-5}])")).ok());

  // Chapter objects ignore unknown members and accept keys in any order, and an integer time is
  // read as a double.
  auto chapters = chapters_from_value(*json::parse_value(R"([{"title":"A","t":1,"file":0,"x":[]},[2.5,"B",1,true]])"));
  ASSERT_TRUE(chapters.ok()) << chapters.error().message;
  EXPECT_EQ(*chapters, (std::vector<records::Chapter>{{1.0, "A", 0, false}, {2.5, "B", 1, true}}));
  // A five-element chapter array and a bare object in place of the list are both refused.
  EXPECT_FALSE(chapters_from_value(*json::parse_value(R"([[0,"A",0,false,1]])")).ok());
  EXPECT_FALSE(chapters_from_value(*json::parse_value(R"({"t":0})")).ok());
}

}  // namespace
}  // namespace tavro::pcbooks
