// Text spliced into page script: quoting keeps hostile text a string.

#include <gtest/gtest.h>

#include "shell/page_scripts.h"

namespace tavro::shell {
namespace {

TEST(QuoteJs, HostileTextStaysAString) {
  struct Row {
    const char* name;
    std::string text;
    std::string quoted;
  };
  const Row rows[] = {
      {"plain", "books-close", "\"books-close\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"script end", "</script><script>alert(1)</script>", "\"\\u003c/script>\\u003cscript>alert(1)\\u003c/script>\""},
      {"line breaks", "a\nb\rc\td", "\"a\\nb\\rc\\td\""},
      {"control byte", std::string("a\x01", 2), "\"a\\u0001\""},
      {"line separator", "a\xE2\x80\xA8" "b\xE2\x80\xA9", "\"a\\u2028b\\u2029\""},
      {"other UTF-8 kept", "\xC3\xA9", "\"\xC3\xA9\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(quote_js_string(row.text), row.quoted);
  }
}

TEST(PageScripts, EmitAndBridge) {
  // The event name goes in quoted, but the payload is spliced in as raw script text. The
  // window.__TAVRO__&& guard means nothing runs when the bridge object is absent.
  EXPECT_EQ(emit_script("books-close", "null"), "window.__TAVRO__&&window.__TAVRO__.__emit(\"books-close\",null);");
  // The base address holds a quote, so the match below proves it was quoted into the BASE constant
  // rather than spliced in raw.
  std::string bridge = bridge_script("http://127.0.0.1:1/\"x");
  EXPECT_NE(bridge.find("const BASE = \"http://127.0.0.1:1/\\\"x\";"), std::string::npos);
  std::string dialogs = dialog_script();
  EXPECT_NE(dialogs.find("plugin:dialog|message"), std::string::npos);
  EXPECT_NE(dialogs.find("plugin:dialog|confirm"), std::string::npos);
}

TEST(PageScripts, AutomationFactsOnlyWhenGiven) {
  EXPECT_EQ(bridge_script("", AutomationFacts{}).find("automation"), std::string::npos);
  std::string bridge = bridge_script("", AutomationFacts{"http://127.0.0.1:9/api/idea.php?a=\"</script>"});
  EXPECT_NE(bridge.find("automation: Object.freeze({ideaEndpoint: "
                        "\"http://127.0.0.1:9/api/idea.php?a=\\\"\\u003c/script>\"}),"),
            std::string::npos)
      << bridge;
  // The one-argument form uses what the start set.
  use_automation_facts({"http://127.0.0.1:9/x"});
  EXPECT_NE(bridge_script("").find("ideaEndpoint: \"http://127.0.0.1:9/x\""), std::string::npos);
  // Storing empty facts drops the automation entry again, so later calls see no endpoint.
  use_automation_facts({});
  EXPECT_EQ(bridge_script("").find("automation"), std::string::npos);
}

}  // namespace
}  // namespace tavro::shell
