#include "shell/script_bridge.h"

#include <memory>
#include <optional>
#include <string>

#include "guard/panic.h"
#include "shell/gobject_handle.h"
#include "shell/main_thread.h"
#include "shell/page_scripts.h"
#include "shell/permissions.h"
#include "shell/reply_value.h"
#include "shell/shell.h"

namespace tavro::shell {
namespace {

constexpr char kHandlerName[] = "tavro";  // window.webkit.messageHandlers.tavro in the bridge script

struct ScriptReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};

// A held reply and the script context its value is made in. Released on the
// main thread, where WebKit expects it: the last owner is the answer's closure.
struct HeldReply {
  std::unique_ptr<WebKitScriptMessageReply, ScriptReplyUnref> reply;
  GObjectHandle<JSCContext> context;
};

// Delivers one answer to the page.
class ScriptReplySink : public ReplySink {
 public:
  ScriptReplySink(WebKitScriptMessageReply* reply, JSCContext* context)
      : held_(std::make_shared<HeldReply>(
            HeldReply{std::unique_ptr<WebKitScriptMessageReply, ScriptReplyUnref>(webkit_script_message_reply_ref(reply)),
                      share_gobject(context)})) {}

  // The reply goes as its JSON text and the page parses it (see
  // reply_value.h and page_scripts.cpp).
  void send_value(std::string json) override {
    invoke_on_main([held = std::move(held_), json = std::move(json)]() mutable {
      g_autoptr(JSCValue) value = reply_value(held->context.get(), std::move(json));
      webkit_script_message_reply_return_value(held->reply.get(), value);
    });
  }

  void send_error(std::string text) override {
    invoke_on_main([held = std::move(held_), text = std::move(text)] {
      webkit_script_message_reply_return_error_message(held->reply.get(), text.c_str());
    });
  }

 private:
  std::shared_ptr<HeldReply> held_;
};

// The whole text of a string value, NUL characters included: the name and
// the arguments are compared byte for byte, so they are never cut at a NUL
// as a C string would be. Nothing when the value is not a string.
std::optional<std::string> string_bytes(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::nullopt;
  g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(value);
  if (!bytes) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  return std::string(data ? data : "", data ? size : 0);
}

void serve_shell_operation(const AppContext& context, const std::string& key, Reply reply) {
  if (key == "plugin:app|version") {
    reply.resolve(quote_js_string(context.version));
  } else if (key == "plugin:app|name") {
    reply.resolve(quote_js_string(context.product_name));
  } else if (key == "plugin:app|identifier") {
    reply.resolve(quote_js_string(context.identifier));
  } else if (key == "plugin:event|listen" || key == "plugin:event|unlisten") {
    // Listeners live in the page's bridge; the shell only grants them.
    reply.resolve("null");
  } else {
    reply.reject(key + " is not available on this system");
  }
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  guard::run_guarded([&] { (*static_cast<PageMessage*>(data))(message, reply); });
  return TRUE;
}

}  // namespace

void install_bridge(WebKitUserContentManager* content, const AppOrigin& origin, std::string_view file_base,
                    PageMessage on_message) {
  std::string pattern = origin_pattern(origin);
  const char* allow[] = {pattern.c_str(), nullptr};
  for (const std::string& source : {bridge_script(file_base), dialog_script()}) {
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName, nullptr);
  std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
  g_signal_connect_data(content, signal.c_str(), G_CALLBACK(on_script_message), new PageMessage(std::move(on_message)),
                        [](gpointer data, GClosure*) { delete static_cast<PageMessage*>(data); }, GConnectFlags{});
}

void answer_page_message(const AppContext& context, std::string_view window_label, bool app_page, JSCValue* message,
                         WebKitScriptMessageReply* webkit_reply, const CommandDispatch& dispatch) {
  Reply reply(std::make_unique<ScriptReplySink>(webkit_reply, jsc_value_get_context(message)));
  std::string cmd;
  std::string args = "{}";
  if (app_page && jsc_value_is_object(message)) {
    g_autoptr(JSCValue) cmd_value = jsc_value_object_get_property(message, "cmd");
    g_autoptr(JSCValue) args_value = jsc_value_object_get_property(message, "args");
    if (auto text = string_bytes(cmd_value)) cmd = std::move(*text);
    if (auto text = string_bytes(args_value)) args = std::move(*text);
  }

  PageCallDecision decision = route_page_call(context.permissions, cmd, window_label, app_page);
  switch (decision.route) {
    case PageCallRoute::kRefused:
      reply.reject(decision.refusal);
      return;
    case PageCallRoute::kShellOperation:
      serve_shell_operation(context, cmd, reply);
      return;
    case PageCallRoute::kCommand:
      if (!dispatch || !dispatch(cmd, args, reply)) reply.reject(command_not_found_text(cmd));
      return;
  }
}

}  // namespace tavro::shell
