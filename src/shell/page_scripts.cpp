/*
 * Builds the script text injected into app pages and the one-line emit scripts; quote_js_string is
 * the only way outside text is spliced in. The automation facts live in a never-destroyed static
 * that use_automation_facts overwrites and the one-argument bridge_script reads. The bridge
 * returns early when window.__TAVRO__ already exists, so running it twice defines nothing new.
 * dialog_script does nothing without that object, and emit_script reaches listeners through its
 * __emit member.
 */
#include "shell/page_scripts.h"

#include <cstdio>

#include "base/no_destructor.h"

namespace tavro::shell {
namespace {

// Written once at start, before any window reads it.
AutomationFacts& kept_facts() {
  static NoDestructor<AutomationFacts> facts;
  return *facts;
}

// The `automation` member of the bridge object, or "" when there is nothing.
std::string automation_member(const AutomationFacts& facts) {
  // With an empty endpoint no member is written, so the page reads `automation` as undefined.
  if (facts.idea_endpoint.empty()) return "";
  return "\n  automation: Object.freeze({ideaEndpoint: " + quote_js_string(facts.idea_endpoint) + "}),";
}

}  // namespace

void use_automation_facts(AutomationFacts facts) { kept_facts() = std::move(facts); }

std::string quote_js_string(std::string_view text) {
  std::string out = "\"";
  // Iterating as unsigned char makes bytes of 0x80 and above compare above 0x20, so UTF-8 passes
  // through unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '<': out += "\\u003c"; break;  // never closes a script element
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  // U+2028 and U+2029 end a line in older script parsers.
  std::string safe;
  // A second pass runs over the already escaped text; adding 2 here, plus the loop's own step,
  // skips the rest of the three-byte sequence.
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 3, "\xE2\x80\xA8") == 0) {
      safe += "\\u2028";
      i += 2;
    } else if (out.compare(i, 3, "\xE2\x80\xA9") == 0) {
      safe += "\\u2029";
      i += 2;
    } else {
      safe += out[i];
    }
  }
  return safe + "\"";
}

std::string bridge_script(std::string_view file_base) { return bridge_script(file_base, kept_facts()); }

std::string bridge_script(std::string_view file_base, const AutomationFacts& facts) {
  std::string script = R"JS((() => {
if (window.__TAVRO__) return;
const BASE = )JS";
  // file_base is quoted, so an empty base gives a falsy BASE and convertFileSrc then returns ''.
  script += quote_js_string(file_base);
  script += R"JS(;
const handler = window.webkit.messageHandlers.tavro;
const text = (e) => (e instanceof Error ? e.message : e);
const parse = (reply) => {
  try { return JSON.parse(reply); } catch (e) { throw 'the reply was not valid JSON'; }
};
const post = (cmd, args) =>
  handler.postMessage({cmd: String(cmd), args: JSON.stringify(args === undefined ? {} : args)})
    .then(parse, (e) => { throw text(e); });
const listeners = Object.create(null);
let next = 1;
const api = {)JS";
  script += automation_member(facts);
  // listen stores the function only after the shell grants plugin:event|listen, and resolves to a
  // function that removes just that id.
  script += R"JS(
  invoke: (cmd, args) => post(cmd, args),
  listen: (event, fn) => post('plugin:event|listen', {event: String(event)}).then(() => {
    const id = next++;
    (listeners[event] || (listeners[event] = new Map())).set(id, fn);
    return () => { const m = listeners[event]; if (m) m.delete(id); };
  }),
  convertFileSrc: (path) => BASE ? BASE + String(path).split('/').map(encodeURIComponent).join('/') : '',
  __emit: (event, payload) => {
    const m = listeners[event];
    if (!m) return;
    for (const fn of [...m.values()]) {
      try { fn({event, payload}); } catch (e) { setTimeout(() => { throw e; }); }
    }
  },
};
Object.defineProperty(window, '__TAVRO__', {value: Object.freeze(api)});
})();)JS";
  return script;
}

std::string dialog_script() {
  return R"JS((() => {
const api = window.__TAVRO__;
if (!api) return;
window.alert = (message) => { api.invoke('plugin:dialog|message', {message: String(message)}).catch(() => {}); };
window.confirm = (message) => api.invoke('plugin:dialog|confirm', {message: String(message)});
})();)JS";
}

// payload_json is spliced in unquoted, so it must already be a complete JSON value; an empty one
// would make the script invalid.
std::string emit_script(std::string_view event, std::string_view payload_json) {
  return "window.__TAVRO__&&window.__TAVRO__.__emit(" + quote_js_string(event) + "," + std::string(payload_json) +
         ");";
}

}  // namespace tavro::shell
