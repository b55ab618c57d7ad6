#pragma once
// Letting WebDriver drive the program (automation mode): the web context
// accepts automation sessions, each session is told the product's name, and
// a session that asks for a web view gets the main window's view, which was
// built as controlled by automation (see AppWindows).
// Thread rules: main thread only. `context` and `windows` must outlive the
// web context.

#include <webkit2/webkit2.h>

#include "shell/app_context.h"
#include "shell/app_windows.h"

namespace tavro::shell {

void allow_automation(WebKitWebContext* web_context, const AppContext& context, const AppWindows& windows);

}  // namespace tavro::shell
