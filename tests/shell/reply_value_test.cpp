// A reply's JSON text on its way into the engine: escaped to ASCII without a
// change of meaning, and a large reply with every kind of character parses
// in the engine to the value it was written from.

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>
#include <string_view>

#include "shell/ascii_json.h"
#include "shell/reply_value.h"

namespace tavro::shell {
namespace {

TEST(AsciiJson, EscapesWhatLiesBeyondAscii) {
  struct Row {
    const char* name;
    std::string json;
    std::string ascii;
  };
  const Row rows[] = {
      {"ASCII stays as it is", R"([1,"a\"b\\c\u0001"])", R"([1,"a\"b\\c\u0001"])"},
      {"two bytes", "\"S\xC3\xB8rensen \xC3\x81lvarez\"", R"("S\u00f8rensen \u00c1lvarez")"},
      {"three bytes", "\"\xE2\x82\xAC 5\xE2\x80\xA8\"", R"("\u20ac 5\u2028")"},
      {"four bytes: a surrogate pair", "\"\xF0\x9F\x98\x80\"", R"("\ud83d\ude00")"},
      {"a stray byte", "\"a\xFF" "b\"", R"("a\ufffdb")"},
      {"a continuation byte alone", "\"\x80\"", R"("\ufffd")"},
      {"overlong", "\"\xC0\xAF\"", R"("\ufffd\ufffd")"},
      {"an encoded surrogate", "\"\xED\xA0\x80\"", R"("\ufffd\ufffd\ufffd")"},
      {"beyond U+10FFFF", "\"\xF4\x90\x80\x80\"", R"("\ufffd\ufffd\ufffd\ufffd")"},
      {"cut short at the end", "\"\xE2\x82", R"("\ufffd\ufffd)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ascii_json(row.json), row.ascii);
  }
}

// Evaluates `script` with `reply` bound to the value made from `json`.
std::string evaluate_with_reply(const std::string& json, const char* script) {
  g_autoptr(JSCContext) context = jsc_context_new();
  g_autoptr(JSCValue) reply = reply_value(context, json);
  jsc_context_set_value(context, "reply", reply);
  g_autoptr(JSCValue) result = jsc_context_evaluate(context, script, -1);
  g_autoptr(JSCException) exception = jsc_context_get_exception(context);
  if (exception) return std::string("exception: ") + jsc_exception_get_message(exception);
  g_autofree char* text = jsc_value_to_string(result);
  return text;
}

TEST(ReplyValue, LargeReplyArrivesIntact) {
#if defined(__SANITIZE_THREAD__)
  // JavaScriptCore's collector stops its threads with signals, which the
  // uninstrumented engine handles in ways ThreadSanitizer reports and can
  // stall on with a heap this size; no thread of ours is in this test.
  GTEST_SKIP() << "a multi-megabyte script heap under ThreadSanitizer";
#endif
  // A library-shaped reply of about 4 MB, where every record holds text in
  // one, two, three and four bytes per character, some of it as escapes.
  // `expected` is the same with the escapes written as characters, which is
  // how the engine writes the parsed value back.
  std::string json = "[";
  std::string expected = "[";
  constexpr int kBooks = 8000;
  const auto both = [&](std::string_view as_json, std::string_view as_text) {
    json += as_json;
    expected += as_text;
  };
  for (int i = 0; i < kBooks; ++i) {
    if (i) both(",", ",");
    std::string n = std::to_string(i);
    both(R"({"id":"/books/S\u00f8rensen/)", "{\"id\":\"/books/S\xC3\xB8rensen/");
    std::string title = n + R"(","title":"Caf)" "\xC3\xA9 \xE2\x82\xAC " + n + " \xF0\x9F\x93\x9A" R"(","files":[)";
    both(title, title);
    for (int f = 0; f < 20; ++f) {
      std::string head = std::string(f ? "," : "") + R"({"rel":"CD1/)" + std::to_string(f) + " - ";
      std::string tail = R"(.mp3","dur":)" + std::to_string(600 + f) + ".5}";
      json += head + R"(\u00c1)" + tail;
      expected += head + "\xC3\x81" + tail;
    }
    both("]}", "]}");
  }
  both("]", "]");
  ASSERT_GT(json.size(), 4'000'000u);

  EXPECT_EQ(evaluate_with_reply(json, "JSON.stringify(JSON.parse(reply))"), expected);
  EXPECT_EQ(evaluate_with_reply(json, "const b = JSON.parse(reply); `${b.length} ${b[7].title} ${b[7].files[3].rel}`"),
            std::to_string(kBooks) + " Caf\xC3\xA9 \xE2\x82\xAC 7 \xF0\x9F\x93\x9A CD1/3 - \xC3\x81.mp3");
}

TEST(ReplyValue, TextWithNulAndBadBytesStaysWhole) {
  // A NUL would end a C string; the bytes form carries the whole text.
  EXPECT_EQ(evaluate_with_reply(R"(["a\u0000b","c)" "\xFF" R"(d"])", "JSON.stringify(JSON.parse(reply))"),
            "[\"a\\u0000b\",\"c\xEF\xBF\xBD" "d\"]");
  EXPECT_EQ(evaluate_with_reply("null", "String(JSON.parse(reply))"), "null");
}

}  // namespace
}  // namespace tavro::shell
