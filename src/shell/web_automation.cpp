/*
 * A heap AutomationSource rides on the web context's automation-started signal; each new session
 * gets the product name as its application info and a create-web-view handler that returns the
 * view AppWindows holds for the main window.
 */
#include "shell/web_automation.h"

namespace tavro::shell {
namespace {

struct AutomationSource {
  const AppContext* context;
  const AppWindows* windows;
};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  const auto* source = static_cast<const AutomationSource*>(data);
  // Every request gets that same existing view; no view is built per session.
  return source->windows->view(source->context->main_window);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const auto* source = static_cast<const AutomationSource*>(data);
  g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
  webkit_application_info_set_name(info, source->context->product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  // The session handler gets the same pointer, not a copy, so it relies on the source living as
  // long as the web context's connection.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void allow_automation(WebKitWebContext* web_context, const AppContext& context, const AppWindows& windows) {
  webkit_web_context_set_automation_allowed(web_context, TRUE);
  // Freed with the web context's signal; sessions only borrow it.
  g_signal_connect_data(web_context, "automation-started", G_CALLBACK(on_automation_started),
                        new AutomationSource{&context, &windows},
                        [](gpointer data, GClosure*) { delete static_cast<AutomationSource*>(data); }, GConnectFlags{});
}

}  // namespace tavro::shell
