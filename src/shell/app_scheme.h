#pragma once
// The app origin in WebKit: the custom scheme that serves the embedded web
// files (decompressed per request, with their content type), and the
// navigation rule that keeps every view on that origin.
// Thread rules: main thread only. `context` is read on every request and must
// outlive the web context and the views (the shell's lives until the process
// ends).

#include <webkit2/webkit2.h>

#include "shell/app_context.h"

namespace tavro::shell {

// Registers `context.origin`'s scheme on `web_context`, as secure and
// CORS-enabled, answering from `context.assets`. A request for another host
// or a missing file fails with "unknown host" or "no such web file".
void register_app_scheme(WebKitWebContext* web_context, const AppContext& context);

// Refuses navigation of `view` off `origin` (a link, a dropped file, a
// script) and every new window; the page stays where it is.
void keep_on_origin(WebKitWebView* view, const AppOrigin& origin);

}  // namespace tavro::shell
