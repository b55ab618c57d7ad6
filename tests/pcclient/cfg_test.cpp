// pc.json's reader and writer: one table of accepted and refused texts,
// every accepted link written and read back.

#include <optional>

#include <gtest/gtest.h>

#include "pcclient/cfg.h"

namespace tavro::pcclient {
namespace {

// Builds the Cfg that read_cfg is expected to return; `is_auto` defaults to true, which is what
// the table expects whenever a text leaves `auto` out, as in "empty object".
Cfg link(std::string id, std::optional<Parent> parent = std::nullopt, bool is_auto = true) {
  return Cfg{std::move(id), std::move(parent), is_auto};
}

// Each row pairs a text with the Cfg it must read as, or with nothing when it must be refused;
// every accepted Cfg is then written and read again.
TEST(Cfg, ReadTable) {
  // The parents that accepted rows should produce: a token present, a token missing (read as an
  // empty token), and port 65535, the highest port the table accepts (65536 and -1 are refused).
  const Parent den{"192.168.1.20", 47822, "Den", "t0k"};
  const Parent no_token{"192.168.1.20", 47822, "Den", ""};
  const Parent top_port{"10.0.0.1", 65535, "X", ""};
  struct Row {
    const char* name;
    std::string text;
    std::optional<Cfg> cfg;  // nothing: the text is refused
  };
  const Row rows[] = {
      {"as written", R"({"my_id":"abc","parent":{"ip":"192.168.1.20","port":47822,"name":"Den","token":"t0k"},"auto":false})",
       link("abc", den, false)},
      {"members in any order, white space around",
       " \n{\"auto\":false,\"parent\":null,\"my_id\":\"abc\"}\r\n\t", link("abc", std::nullopt, false)},
      {"parent without token, auto missing", R"({"my_id":"a","parent":{"ip":"192.168.1.20","port":47822,"name":"Den"}})",
       link("a", no_token)},
      {"parent as an array of four", R"({"parent":["192.168.1.20",47822,"Den","t0k"]})", link("", den)},
      {"parent as an array of three", R"({"parent":["192.168.1.20",47822,"Den"]})", link("", no_token)},
      {"highest port", R"({"parent":{"ip":"10.0.0.1","port":65535,"name":"X"}})", link("", top_port)},
      {"extra members, one of them repeated", R"({"x":1,"my_id":"a","x":[{"y":null}],"parent":null})", link("a")},
      {"extra member in the parent", R"({"parent":{"ip":"192.168.1.20","port":47822,"name":"Den","z":0}})",
       link("", no_token)},
      {"array of an id and null", R"(["id",null])", link("id")},
      {"array of three", R"(["id",["192.168.1.20",47822,"Den","t0k"],false])", link("id", den, false)},
      {"empty array", "[]", link("")},
      {"empty object", "{}", link("")},
      {"my_id of any form", R"({"my_id":"not hex at all"})", link("not hex at all")},
      {"array of four", R"(["id",null,true,1])", std::nullopt},
      {"auto twice", R"({"auto":true,"auto":true})", std::nullopt},
      {"my_id twice", R"({"my_id":"a","my_id":"a"})", std::nullopt},
      {"parent twice", R"({"parent":null,"parent":null})", std::nullopt},
      {"auto as 1", R"({"auto":1})", std::nullopt},
      {"auto as null", R"({"auto":null})", std::nullopt},
      {"my_id as null", R"({"my_id":null})", std::nullopt},
      {"port 65536", R"({"parent":{"ip":"a","port":65536,"name":"n"}})", std::nullopt},
      {"negative port", R"({"parent":{"ip":"a","port":-1,"name":"n"}})", std::nullopt},
      {"port with a fraction", R"({"parent":{"ip":"a","port":80.0,"name":"n"}})", std::nullopt},
      {"parent without port", R"({"parent":{"ip":"a","name":"n"}})", std::nullopt},
      {"parent without name", R"({"parent":{"ip":"a","port":1}})", std::nullopt},
      {"parent key twice", R"({"parent":{"ip":"a","ip":"b","port":1,"name":"n"}})", std::nullopt},
      {"parent array of two", R"({"parent":["a",1]})", std::nullopt},
      {"parent array of five", R"({"parent":["a",1,"n","t",0]})", std::nullopt},
      {"parent as text", R"({"parent":"a"})", std::nullopt},
      {"text after the value", R"({"my_id":"a"} x)", std::nullopt},
      {"second value", R"({"my_id":"a"}{})", std::nullopt},
      {"cut short", R"({"my_id":"a","parent":{"ip":"1.2.3.4","po)", std::nullopt},
      {"empty text", "", std::nullopt},
      {"a string", R"("a")", std::nullopt},
  };
  // SCOPED_TRACE names the failing row, since all rows share one test.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Result<Cfg> read = read_cfg(row.text);
    // Stops the row when accept or refuse is wrong; on a wrong refusal the reader's own error
    // message is printed.
    ASSERT_EQ(read.ok(), row.cfg.has_value()) << (read.ok() ? "" : read.error().message);
    // A refused row has nothing more to check.
    if (!read.ok()) continue;
    // Compares the whole Cfg, so a parent read from an array of three or four values must equal
    // the same parent read from an object.
    EXPECT_EQ(*read, *row.cfg);
    // What is written reads back the same; extra members are gone.
    Result<Cfg> again = read_cfg(write_cfg_json(*read));
    // ASSERT, not EXPECT: the dereference below needs a successful read.
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, *read);
  }
}

// Pins the exact text: members in the order my_id, parent, auto; a missing parent is written as
// null.
TEST(Cfg, WrittenForm) {
  EXPECT_EQ(write_cfg_json(link("0123", std::nullopt)), R"({"my_id":"0123","parent":null,"auto":true})");
  // The quotes in the name show that strings are written with JSON escapes.
  EXPECT_EQ(write_cfg_json(link("0123", Parent{"192.168.1.20", 47822, "Office \"PC\"", "t"}, false)),
            R"({"my_id":"0123","parent":{"ip":"192.168.1.20","port":47822,"name":"Office \"PC\"","token":"t"},)"
            R"("auto":false})");
}

}  // namespace
}  // namespace tavro::pcclient
