#pragma once
// AppWindows: the program's windows by label, each a GtkApplicationWindow
// holding one WebKitWebView that loads its page from the app origin with the
// command bridge installed. A window leaves the set when it is destroyed.
// The window that `context.main_window` names is the one WebDriver drives in
// automation mode.
// Thread rules: main thread only. The context, and the application and web
// context given to `attach`, must outlive the windows.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"
#include "shell/app_context.h"

namespace tavro::shell {

struct WindowHooks {
  // A page in window `label` posted a message; `app_page` says whether that
  // page is on the app origin.
  std::function<void(std::string_view label, bool app_page, JSCValue* message, WebKitScriptMessageReply* reply)>
      on_page_message;
  // The person asked to close window `label`; true holds the close back.
  std::function<bool(std::string_view label)> on_close_request;
  // True while the program is ending; the page of window `label` ended then
  // (see page_process.h).
  std::function<bool()> closing;
  std::function<void(std::string_view label)> on_page_ended_while_closing;
  // The page of window `label` died too often to be loaded again (see
  // page_process.h); it is left as it is.
  std::function<void(std::string_view label)> on_page_given_up;
};

class AppWindows {
 public:
  AppWindows(const AppContext& context, bool automation, WindowHooks hooks);
  ~AppWindows();
  AppWindows(const AppWindows&) = delete;
  AppWindows& operator=(const AppWindows&) = delete;

  // What new windows are made with; before the first `show`. `file_base` is
  // the file server's URL prefix ("" when it is not running).
  void attach(GtkApplication* app, WebKitWebContext* web_context, std::string file_base);

  // Makes the window, or restores, shows and focuses the one with the label.
  Status show(const WindowSpec& spec);
  // Restores and focuses the window; false when there is none with that label.
  bool present(std::string_view label);
  // Null when there is no window with the label.
  GtkWindow* window(std::string_view label) const;
  WebKitWebView* view(std::string_view label) const;
  // Runs `script` in every page that is on the app origin.
  void run_in_app_pages(const std::string& script);
  // Sets the pictures that decode (one per size) as the icon list of every
  // window, open or made later; fails when none decodes.
  Status set_icons(std::span<const std::span<const std::uint8_t>> pngs);

 private:
  struct Record;
  Status create(const WindowSpec& spec);
  bool on_app_origin(WebKitWebView* view) const;
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
  static void on_destroy(GtkWidget* widget, gpointer data);

  const AppContext& context_;
  const bool automation_;
  WindowHooks hooks_;
  GtkApplication* app_ = nullptr;             // not owned
  WebKitWebContext* web_context_ = nullptr;   // not owned
  std::string file_base_;
  std::map<std::string, std::unique_ptr<Record>, std::less<>> windows_;
};

}  // namespace tavro::shell
