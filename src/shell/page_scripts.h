#pragma once
// The scripts the shell runs in every app page before the page's own scripts:
// the bridge (`window.__TAVRO__`: invoke, listen, convertFileSrc) and the
// dialog script that replaces `alert` and `confirm` with shell calls.
// The builders are pure and safe from any thread, except that the one-argument
// `bridge_script` reads the automation facts, which the program's start sets
// once before the first window opens and never changes afterwards.

#include <string>
#include <string_view>

namespace tavro::shell {

// Addresses the page takes from the shell rather than its own built-in ones:
// the build's (a packager's) in a person's run, a test's loopback fakes in
// automation mode. Handed as `window.__TAVRO__.automation`, the member the
// page reads. Empty fields are left out; with all empty the bridge has no
// `automation` at all.
struct AutomationFacts {
  std::string idea_endpoint;  // replaces the idea form's address
};

// Set once, before the first window opens (not safe against readers).
void use_automation_facts(AutomationFacts facts);

// `file_base` is the file server's URL prefix ("" when it is not running).
std::string bridge_script(std::string_view file_base, const AutomationFacts& facts);
// The same with the facts given to `use_automation_facts`.
std::string bridge_script(std::string_view file_base);
std::string dialog_script();

// `text` as a JSON string literal, safe to splice into script.
std::string quote_js_string(std::string_view text);

// The script that delivers one event to the page's listeners.
std::string emit_script(std::string_view event, std::string_view payload_json);

}  // namespace tavro::shell
