#pragma once
// The scripts the shell runs in every app page before the page's own scripts:
// the bridge (`window.__TAVRO__`: invoke, listen, convertFileSrc) and the
// dialog script that replaces `alert` and `confirm` with shell calls.
// Pure text builders; safe from any thread.

#include <string>
#include <string_view>

namespace tavro::shell {

// `file_base` is the file server's URL prefix ("" when it is not running).
std::string bridge_script(std::string_view file_base);
std::string dialog_script();

// `text` as a JSON string literal, safe to splice into script.
std::string quote_js_string(std::string_view text);

// The script that delivers one event to the page's listeners.
std::string emit_script(std::string_view event, std::string_view payload_json);

}  // namespace tavro::shell
