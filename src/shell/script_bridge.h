#pragma once
// The command bridge between a page and the program. The bridge script
// (page_scripts.h) posts {cmd, args} to a script-message handler with reply;
// each message becomes one Reply, and the call is refused, answered by the
// shell itself (the app's version, name and identifier, event listening) or
// handed to the program's dispatcher. Answers go back as JSON text or as an
// error message, always on the main thread, whichever thread gives them.
// Thread rules: main thread only; the Reply handed to `dispatch` may be
// answered from any thread.

#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

#include "shell/app_context.h"
#include "shell/reply.h"

namespace tavro::shell {

// Runs for each message a page posts, inside the handler's signal.
using PageMessage = std::function<void(JSCValue* message, WebKitScriptMessageReply* reply)>;

// Adds the bridge and dialog scripts to `content`, injected at document start
// into the top frame of `origin`'s pages only, and the handler they post to.
// `file_base` is the file server's URL prefix ("" when it is not running).
void install_bridge(WebKitUserContentManager* content, const AppOrigin& origin, std::string_view file_base,
                    PageMessage on_message);

// False when nothing serves the command; the call is then rejected with
// "Command <name> not found".
using CommandDispatch = std::function<bool(std::string_view name, std::string_view args_json, Reply reply)>;

// Answers one message from a page in window `window_label`. `app_page` says
// whether that page is on the app origin; other pages are refused everything.
void answer_page_message(const AppContext& context, std::string_view window_label, bool app_page, JSCValue* message,
                         WebKitScriptMessageReply* reply, const CommandDispatch& dispatch);

}  // namespace tavro::shell
