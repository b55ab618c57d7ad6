#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "records/book.h"

namespace tavro::records {
namespace {

// One complete book in array form, with the member values in order, so a row
// can swap one of them.
std::vector<std::string> book_members() {
  return {R"("a")", R"("T")", R"("")", R"("")", R"("")", R"("/b")", "[]", "[]", "1.0",
          R"("")", R"("")", "0", "[]"};
}

const char* const kNames[] = {"id", "title", "author", "series", "order", "dir", "files",
                              "chapters", "dur", "cover", "cover_file", "hidden_copies", "sabp"};

std::string book_object(const std::vector<std::string>& values) {
  std::string s = "{";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) s += ',';
    s += '"';
    s += kNames[i];
    s += "\":";
    s += values[i];
  }
  return s + "}";
}

std::string book_with(std::size_t field, const std::string& value) {
  auto v = book_members();
  v[field] = value;
  return "[" + book_object(v) + "]";
}

// Where the text ends, for errors raised after the last byte of a value.
std::string at_end_of(const std::string& text, const std::string& piece) {
  return " at line 1 column " + std::to_string(text.find(piece) + piece.size());
}

TEST(Books, WriterFormAndEmptyLists) {
  Book b;
  b.id = "/m/a";
  b.title = "A \"quoted\" title";
  b.dur = 3600.0;
  EXPECT_EQ(write_books({}), "[]");
  EXPECT_EQ(write_books({b}),
            R"([{"id":"/m/a","title":"A \"quoted\" title","author":"","series":"","order":"",)"
            R"("dir":"","files":[],"chapters":[],"dur":3600.0,"cover":"","cover_file":"",)"
            R"("hidden_copies":0,"sabp":[]}])");
  auto back = parse_books(write_books({b}));
  ASSERT_TRUE(back.ok()) << back.error().message;
  ASSERT_EQ(back->size(), 1u);
  EXPECT_EQ((*back)[0], b);
}

TEST(Books, ChaptersAndFilesWriteInDeclarationOrder) {
  Book b;
  b.files = {{"/m/a/01.mp3", "01.mp3", 1e16, 18446744073709551615u, -0.0}};
  b.chapters = {{2.5e-7, "One", 0, true}};
  json::Writer w;
  w.begin_object();
  w.key("x");
  w.uint(1);
  write_chapters(w, b.chapters);
  w.end_object();
  EXPECT_EQ(w.text(), R"({"x":1,"chapters":[{"t":2.5e-7,"title":"One","file":0,"auto":true}]})");
  std::string text = write_books({b});
  EXPECT_NE(text.find(R"("files":[{"path":"/m/a/01.mp3","rel":"01.mp3","dur":1e+16,)"
                      R"("size":18446744073709551615,"start":-0.0}])"),
            std::string::npos)
      << text;
  auto back = parse_books(text);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_TRUE(std::signbit((*back)[0].files[0].start));
}

struct ReadRow {
  const char* name;
  std::string text;
  std::string error;  // empty when the text reads
};

TEST(Books, ReaderAcceptsAndRefuses) {
  const std::string dup_dur = "[" + book_object(book_members()).insert(1, "\"dur\":2,") + "]";
  std::string missing = "[{" + std::string(R"("id":"a","author":"","series":"","order":"","dir":"/b",)")
                        + R"("chapters":[],"dur":1.0,"cover":"","cover_file":"","hidden_copies":0,"sabp":[]}])";
  const std::string twelve = R"([["a","T","","","","/b",[],[],1.0,"","",0]])";
  const std::string fourteen = R"([["a","T","","","","/b",[],[],1.0,"","",0,[],1]])";
  const std::string big_hidden = book_with(11, "4294967296");
  const std::string neg_hidden = book_with(11, "-1");
  const std::string float_hidden = book_with(11, "1.0");
  const std::string float_size = book_with(6, R"([{"path":"p","rel":"r","dur":1,"size":5.0,"start":0}])");
  const std::string auto_zero = book_with(7, R"([{"t":0,"title":"c","file":0,"auto":0}])");
  const std::string chapter_two = book_with(7, R"([[0.0,"c"]])");
  const std::string chapter_five = book_with(7, R"([[0.0,"c",0,false,1]])");
  const std::string null_title = book_with(1, "null");
  const std::string files_string = book_with(6, R"("x")");
  const std::string dur_big = book_with(8, "1e400");

  const ReadRow rows[] = {
      {"empty list", "[]", ""},
      {"empty list with white space", " [ \n ] \t", ""},
      {"extra member of any shape", "[" + book_object(book_members()).insert(1, R"("extra":{"a":[1,{"b":null}]},)") + "]", ""},
      {"array form holding object records",
       R"([["a","T","","","","/b",[{"path":"p","rel":"r","dur":1,"size":5,"start":0}],[[0.0,"c",0]],1.0,"","",0,[]]])", ""},
      {"object form holding array records", book_with(6, R"([["p","r",1.5,5,0.0]])"), ""},
      {"chapter without auto", book_with(7, R"([{"t":0,"title":"c","file":0}])"), ""},
      {"chapter of four elements", book_with(7, R"([[0.0,"c",0,true]])"), ""},
      {"null float reads as zero", book_with(8, "null"), ""},
      {"empty text", "", "EOF while parsing a value at line 1 column 0"},
      {"not an array", "{}", "invalid type: map, expected a sequence at line 1 column 2"},
      {"a number at the top", "5", "invalid type: integer `5`, expected a sequence at line 1 column 1"},
      {"a scalar in place of a book", "[5]", "invalid type: integer `5`, expected struct Book at line 1 column 2"},
      {"text after the array", "[] x", "trailing characters at line 1 column 4"},
      {"trailing comma", "[" + book_object(book_members()) + ",]",
       "trailing comma" + at_end_of("[" + book_object(book_members()) + ",]", ",]")},
      {"dur twice", dup_dur,
       "duplicate field `dur` at line 1 column " + std::to_string(dup_dur.find("\"dur\":1.0") + 6)},
      {"missing title and files", missing,
       "missing field `title` at line 1 column " + std::to_string(missing.size() - 1)},
      {"twelve elements", twelve,
       "invalid length 12, expected struct Book with 13 elements at line 1 column " + std::to_string(twelve.size() - 1)},
      {"fourteen elements", fourteen,
       "invalid length 14, expected struct Book with 13 elements at line 1 column " + std::to_string(fourteen.size() - 1)},
      {"hidden_copies too large", big_hidden,
       "invalid value: integer `4294967296`, expected u32" + at_end_of(big_hidden, "4294967296")},
      {"hidden_copies negative", neg_hidden, "invalid value: integer `-1`, expected u32" + at_end_of(neg_hidden, ":-1") },
      {"hidden_copies whole float", float_hidden,
       "invalid type: floating point `1.0`, expected u32" + at_end_of(float_hidden, "\"hidden_copies\":1.0")},
      {"size whole float", float_size,
       "invalid type: floating point `5.0`, expected u64" + at_end_of(float_size, "5.0")},
      {"auto given 0", auto_zero, "invalid type: integer `0`, expected a boolean" + at_end_of(auto_zero, "\"auto\":0")},
      {"chapter of two elements", chapter_two,
       "invalid length 2, expected struct Chapter with 4 elements" + at_end_of(chapter_two, "\"c\"]")},
      {"chapter of five elements", chapter_five,
       "invalid length 5, expected struct Chapter with 4 elements" + at_end_of(chapter_five, "1]")},
      {"null title", null_title, "invalid type: null, expected a string" + at_end_of(null_title, "null")},
      {"files given a string", files_string,
       "invalid type: string \"x\", expected a sequence" + at_end_of(files_string, "\"x\"")},
      {"float beyond range", dur_big, "number out of range" + at_end_of(dur_big, "1e400")},
  };
  for (const ReadRow& row : rows) {
    SCOPED_TRACE(row.name);
    auto books = parse_books(row.text);
    if (row.error.empty()) {
      EXPECT_TRUE(books.ok()) << books.error().message;
    } else {
      ASSERT_FALSE(books.ok());
      EXPECT_EQ(books.error().message, row.error);
    }
  }
}

TEST(Books, ReadValuesAsWritten) {
  auto books = parse_books(R"([["a","T","","","","/b",[["p","r",5,7,0]],[[1,"c",0]],3600,"","",4294967295,["s"]]])");
  ASSERT_TRUE(books.ok()) << books.error().message;
  const Book& b = (*books)[0];
  EXPECT_EQ(b.dur, 3600.0);
  EXPECT_EQ(b.files[0].dur, 5.0);
  EXPECT_EQ(b.files[0].size, 7u);
  EXPECT_EQ(b.chapters[0].t, 1.0);
  EXPECT_FALSE(b.chapters[0].is_auto);
  EXPECT_EQ(b.hidden_copies, 4294967295u);
  EXPECT_EQ(b.sabp, std::vector<std::string>{"s"});
}

TEST(Books, NonFiniteFloatsStillReadBack) {
  Book b;
  b.id = "x";
  b.dur = std::nan("");
  b.files = {{"p", "r", std::numeric_limits<double>::infinity(), 1, 0.0}};
  b.chapters = {{-std::numeric_limits<double>::infinity(), "c", 0, false}};
  std::string text = write_books({b});
  EXPECT_NE(text.find(R"("dur":null)"), std::string::npos);
  auto back = parse_books(text);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ((*back)[0].dur, 0.0);
  EXPECT_EQ((*back)[0].files[0].dur, 0.0);
  EXPECT_EQ((*back)[0].chapters[0].t, 0.0);
}

std::string random_text(std::mt19937_64& gen) {
  static const std::string pieces[] = {"a", "Z", " ", "/", "\\", "\"", "\n", "\x01", "\x7f",
                                       "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x8e\xa7", "CD1", "|"};
  std::string s;
  std::size_t n = gen() % 12;
  for (std::size_t i = 0; i < n; ++i) s += pieces[gen() % std::size(pieces)];
  return s;
}

double random_float(std::mt19937_64& gen) {
  switch (gen() % 4) {
    case 0: return static_cast<double>(gen() % 100000);
    case 1: return std::ldexp(static_cast<double>(gen() % (1ull << 53)), -static_cast<int>(gen() % 80));
    case 2: return static_cast<double>(gen() % 1000) * 1e17;
    default: return -std::ldexp(static_cast<double>(gen() % 1000), -static_cast<int>(gen() % 60));
  }
}

std::vector<Book> random_books(std::mt19937_64& gen, std::size_t count) {
  std::vector<Book> books(count);
  for (Book& b : books) {
    b.id = random_text(gen);
    b.title = random_text(gen);
    b.author = random_text(gen);
    b.series = random_text(gen);
    b.order = random_text(gen);
    b.dir = random_text(gen);
    b.files.resize(gen() % 4);
    for (BFile& f : b.files) f = {random_text(gen), random_text(gen), random_float(gen), gen(), random_float(gen)};
    b.chapters.resize(gen() % 4);
    for (Chapter& c : b.chapters) c = {random_float(gen), random_text(gen), gen(), gen() % 2 == 0};
    b.dur = random_float(gen);
    b.cover = random_text(gen);
    b.cover_file = random_text(gen);
    b.hidden_copies = static_cast<std::uint32_t>(gen());
    b.sabp.resize(gen() % 3);
    for (std::string& s : b.sabp) s = random_text(gen);
  }
  return books;
}

TEST(Books, GeneratedListsRoundTripToEqualRecordsAndBytes) {
  std::mt19937_64 gen(7);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    std::vector<Book> books = random_books(gen, gen() % 20);
    std::string text = write_books(books);
    auto back = parse_books(text);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, books);
    EXPECT_EQ(write_books(*back), text);
    // Another parser sees the same structure and member order.
    nlohmann::ordered_json theirs = nlohmann::ordered_json::parse(text);
    ASSERT_EQ(theirs.size(), books.size());
    if (!books.empty()) {
      std::vector<std::string> keys;
      for (auto& [k, v] : theirs[0].items()) keys.push_back(k);
      EXPECT_EQ(keys, std::vector<std::string>(std::begin(kNames), std::end(kNames)));
      EXPECT_EQ(theirs[0]["title"].get<std::string>(), books[0].title);
    }
  }
}

}  // namespace
}  // namespace tavro::records
