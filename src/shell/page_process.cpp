/*
 * Watches a web view for its web process ending, chooses between reloading the page, giving up and
 * staying quiet, and shows the give-up message. Each watched view owns a heap Watch that is freed
 * with its signal connection. on_terminated asks the closing hook first, then the crash counter,
 * logs the ending in page_end_reason's wording, and then reloads or calls give_up. The give-up
 * dialog keeps its closed callback in a Message that is freed with its response connection.
 */
#include "shell/page_process.h"

#include <utility>

#include "base/failure_log.h"
#include "guard/panic.h"
#include "shell/crash_burst.h"

namespace tavro::shell {
namespace {

// Lives as long as the view's signal connection.
struct Watch {
  std::string label;
  PageEndHooks hooks;
  CrashBurst burst{kPageCrashLimit, kPageCrashWindow};
};

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  guard::run_guarded([&] {
    // Closing is checked before anything else, so endings during shutdown are neither counted in
    // the burst nor logged.
    if (watch->hooks.closing && watch->hooks.closing()) {
      if (watch->hooks.ended_while_closing) watch->hooks.ended_while_closing();
      return;
    }
    // note() records this ending, and its answer alone decides between reloading and giving up.
    const bool too_often = watch->burst.note();
    std::string what = "the page of window \"" + watch->label + "\" stopped";
    std::string how = "its web process " + std::string(page_end_reason(reason)) +
                      (too_often ? "; too often to load it again (" + std::to_string(kPageCrashLimit) + " times within a minute)"
                                 : std::string("; loading it again"));
    log_failure(what, Status::Fail(std::move(how))).ignore();
    if (!too_often) {
      // A new web process starts the page from its beginning, at its address.
      webkit_web_view_reload(view);
    } else if (watch->hooks.give_up) {
      watch->hooks.give_up();
    }
  });
}

struct Message {
  std::function<void()> closed;
};

void on_message_response(GtkDialog* dialog, int, gpointer data) {
  // The callback is taken out first because destroying the dialog drops the connection, which
  // deletes the Message it lives in.
  std::function<void()> closed = std::exchange(static_cast<Message*>(data)->closed, nullptr);
  gtk_widget_destroy(GTK_WIDGET(dialog));  // frees the message with the connection
  guard::run_guarded([&] {
    if (closed) closed();
  });
}

}  // namespace

std::string_view page_end_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "was ended by the program";
  }
  return "ended for an unknown reason";
}

void reload_page_when_it_dies(WebKitWebView* view, std::string label, PageEndHooks hooks) {
  g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(on_terminated),
                        new Watch{std::move(label), std::move(hooks)},
                        [](gpointer data, GClosure*) { delete static_cast<Watch*>(data); }, GConnectFlags{});
}

std::string page_gave_up_text(std::string_view product) {
  // Ties the dialog wording to the window length, so changing the window fails the build instead
  // of leaving the text wrong.
  static_assert(kPageCrashWindow == std::chrono::minutes(1), "the message says \"within a minute\"");
  std::string name(product);
  return name + " has to close: its window stopped working " + std::to_string(kPageCrashLimit) +
         " times within a minute. Start " + name + " again to go on listening.";
}

void show_page_gave_up(GtkWindow* parent, std::string_view product, std::function<void()> closed) {
  std::string text = page_gave_up_text(product);
  // Plain text: "%s" keeps the words from being read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "%s", text.c_str());
  std::string title(product);
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_message_response), new Message{std::move(closed)},
                        [](gpointer data, GClosure*) { delete static_cast<Message*>(data); }, GConnectFlags{});
  gtk_widget_show(dialog);
}

}  // namespace tavro::shell
