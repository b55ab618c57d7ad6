// The real shell: GtkApplication for the single instance, one GtkApplicationWindow
// with a WebKitWebView per window label, the app origin as a custom URI scheme,
// the command bridge as a script-message handler with reply, and the loopback
// file server. Everything here runs on the main thread unless it says otherwise.

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/failure_log.h"
#include "base/no_destructor.h"
#include "guard/panic.h"
#include "shell/asset_request.h"
#include "shell/automation_mode.h"
#include "shell/exec_program.h"
#include "shell/file_server.h"
#include "shell/inherited_children.h"
#include "shell/instance_name.h"
#include "shell/page_scripts.h"
#include "shell/shell.h"
#include "shell/task_pool.h"

namespace tavro::shell {
namespace {

constexpr char kScheme[] = "tavro";
constexpr char kOrigin[] = "tavro://localhost/";
constexpr char kHandlerName[] = "tavro";
constexpr std::chrono::seconds kExitGrace{2};

bool on_app_origin(const char* uri) {
  return uri && std::strncmp(uri, kOrigin, std::strlen(kOrigin)) == 0;
}

// Runs `work` on the main thread; at once when already there.
void invoke_on_main(std::function<void()> work) {
  auto* heap = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      g_main_context_default(), G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        guard::run_guarded([&] { (*static_cast<std::function<void()>*>(data))(); });
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

[[noreturn]] void end_process(int code) {
  std::fflush(nullptr);
  ::_exit(code);
}

// The whole text of a string value, NUL characters included: the name and
// the arguments are compared byte for byte, so they are never cut at a NUL
// as a C string would be. Nothing when the value is not a string.
std::optional<std::string> string_bytes(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::nullopt;
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  if (!bytes) return std::nullopt;
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data ? data : "", data ? size : 0);
  g_bytes_unref(bytes);
  return text;
}

// Delivers one answer to the page; the reply and its script context are
// released on the main thread, where WebKit expects them.
class ScriptReplySink : public ReplySink {
 public:
  ScriptReplySink(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}

  void send_value(std::string json) override {
    deliver([json = std::move(json)](WebKitScriptMessageReply* reply, JSCContext* context) {
      JSCValue* value = jsc_value_new_from_json(context, json.c_str());
      if (value) {
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
      } else {
        webkit_script_message_reply_return_error_message(reply, "the reply was not valid JSON");
      }
    });
  }

  void send_error(std::string text) override {
    deliver([text = std::move(text)](WebKitScriptMessageReply* reply, JSCContext*) {
      webkit_script_message_reply_return_error_message(reply, text.c_str());
    });
  }

 private:
  void deliver(std::function<void(WebKitScriptMessageReply*, JSCContext*)> answer) {
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    reply_ = nullptr;
    context_ = nullptr;
    invoke_on_main([reply, context, answer = std::move(answer)] {
      answer(reply, context);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

struct WindowRecord {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

class GtkShell final : public Shell {
 public:
  GtkShell(const AppContext& context, Handlers handlers, bool automation)
      : context_(context), handlers_(std::move(handlers)), automation_(automation) {}

  int run(int argc, char** argv);

 protected:
  void emit_impl(std::string_view event, std::string_view payload_json) override {
    std::string script = emit_script(event, payload_json);
    invoke_on_main([this, script] {
      for (auto& [label, record] : windows_) {
        if (!on_app_origin(webkit_web_view_get_uri(record->view))) continue;
        webkit_web_view_evaluate_javascript(record->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
      }
    });
  }

  void request_exit_impl(int code) override {
    exit_code_.store(code);
    if (!loop_running_.load()) end_process(code);
    invoke_on_main([this] { g_application_quit(G_APPLICATION(app_)); });
    if (std::this_thread::get_id() != main_thread_) {
      // Normally the main thread ends the process first. When its loop is
      // held (a modal dialog, a stuck handler) the request ends it from here.
      std::this_thread::sleep_for(kExitGrace);
      end_process(code);
    }
  }

  void run_on_main_impl(std::function<void()> work) override { invoke_on_main(std::move(work)); }

  void spawn_impl(std::function<void()> task) override { worker_pool().post(std::move(task)); }

  void restart_impl(const std::filesystem::path& program) override {
    {
      std::lock_guard lock(restart_mutex_);
      if (restart_program_) return;
      restart_program_ = program;
    }
    if (!loop_running_.load()) finish_restart();
    invoke_on_main([this] { g_application_quit(G_APPLICATION(app_)); });
    // Normally the main thread restarts once its loop has ended; when the
    // loop is held, the restart goes on from here, as an exit request does.
    std::this_thread::sleep_for(kExitGrace);
    finish_restart();
  }

  Status show_window_impl(const WindowSpec& spec) override {
    auto it = windows_.find(spec.label);
    if (it != windows_.end()) {
      gtk_window_deiconify(it->second->window);
      gtk_widget_show(GTK_WIDGET(it->second->window));
      gtk_window_present(it->second->window);
      return Status::Ok();
    }
    return create_window(spec);
  }

  bool present_window_impl(std::string_view label) override {
    auto it = windows_.find(std::string(label));
    if (it == windows_.end()) return false;
    gtk_window_deiconify(it->second->window);
    gtk_window_present(it->second->window);
    return true;
  }

  // Shown, never run: gtk_native_dialog_run would spin a nested loop that
  // holds quit back and, being modal, drops the close of "main".
  void pick_folder_impl(std::string_view title, PickDone done) override {
    picks_waiting_.push_back(std::move(done));
    if (picker_) return;  // the open dialog answers every waiting call
    GtkWindow* parent = nullptr;
    if (auto it = windows_.find("main"); it != windows_.end()) parent = it->second->window;
    std::string title_text(title);
    picker_ = gtk_file_chooser_native_new(title_text.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr,
                                          nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(picker_), FALSE);
    g_signal_connect(picker_, "response", G_CALLBACK(on_pick_response), this);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(picker_));
  }

  void reveal_impl(const RevealRequest& request) override;

  Status set_window_icons_impl(std::span<const std::uint8_t> png) override {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    bool ok = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
              gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* picture = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (picture) {
      for (auto& [label, record] : windows_) gtk_window_set_icon(record->window, picture);
    } else if (!ok) {
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return picture != nullptr ? Status::Ok() : Status::Fail(kIconNotDecoded);
  }

  void set_served_folders_impl(ServedFolders folders) override {
    if (files_) files_->scope().set(std::move(folders));
  }

  std::string file_url_impl(std::string_view absolute_path) override {
    return files_ ? files_->file_url(absolute_path) : std::string();
  }

 private:
  void start();
  Status create_window(const WindowSpec& spec);
  void serve_scheme(WebKitURISchemeRequest* request);
  void on_message(WindowRecord* record, JSCValue* message, WebKitScriptMessageReply* reply);
  void serve_shell_operation(const std::string& key, Reply reply);
  bool restart_requested();
  void finish_restart();

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
  static void on_pick_response(GtkNativeDialog* dialog, int response, gpointer data);
  static void on_destroy(GtkWidget*, gpointer data);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer data);
  static int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer data);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data);

  const AppContext& context_;
  Handlers handlers_;
  bool automation_;
  bool started_ = false;
  GtkApplication* app_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  std::unique_ptr<FileServer> files_;
  std::map<std::string, std::unique_ptr<WindowRecord>> windows_;
  GtkFileChooserNative* picker_ = nullptr;  // the open folder dialog, if any
  std::vector<PickDone> picks_waiting_;     // answered when it responds
  std::atomic<int> exit_code_{0};
  std::atomic<bool> loop_running_{false};
  std::thread::id main_thread_ = std::this_thread::get_id();
  std::vector<std::string> args_;  // the process's own, for a restart
  std::mutex restart_mutex_;
  std::optional<std::filesystem::path> restart_program_;  // guarded by restart_mutex_
  std::atomic<bool> restart_claimed_{false};
};

bool GtkShell::restart_requested() {
  std::lock_guard lock(restart_mutex_);
  return restart_program_.has_value();
}

// Done once, by whichever of the main thread and the restarting worker comes
// first; the other one only waits for the process to be replaced.
void GtkShell::finish_restart() {
  if (restart_claimed_.exchange(true)) return;
  std::filesystem::path program;
  {
    std::lock_guard lock(restart_mutex_);
    program = *restart_program_;
  }
  release_instance_name(G_APPLICATION(app_));
  exec_program(program, args_);
}

// Starts the program without a shell and without waiting; failures are dropped.
void spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  GError* error = nullptr;
  g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error);
  g_clear_error(&error);
}

void GtkShell::reveal_impl(const RevealRequest& request) {
  GDBusConnection* bus = request.uri.empty() ? nullptr : g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return spawn_detached(request.fallback_argv);
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", request.uri.c_str());
  // Without a file manager on the bus the call fails, and the folder opens instead.
  auto* fallback = new std::vector<std::string>(request.fallback_argv);
  g_dbus_connection_call(
      bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::vector<std::string>> argv(static_cast<std::vector<std::string>*>(data));
        GError* error = nullptr;
        GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (answer) {
          g_variant_unref(answer);
          return;
        }
        g_clear_error(&error);
        spawn_detached(*argv);
      },
      fallback);
  g_object_unref(bus);
}

void GtkShell::serve_scheme(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (!on_app_origin(uri) && std::strcmp(uri ? uri : "", "tavro://localhost") != 0) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = serve_asset(context_.assets, path ? path : "/");
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such web file");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  gsize size = served->bytes.size();
  // The stream takes the decompressed file over instead of a copy of it.
  auto* owned = new std::string(std::move(served->bytes));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), size,
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  std::string type(served->content_type);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void GtkShell::serve_shell_operation(const std::string& key, Reply reply) {
  if (key == "plugin:app|version") {
    reply.resolve(quote_js_string(context_.version));
  } else if (key == "plugin:app|name") {
    reply.resolve(quote_js_string(context_.product_name));
  } else if (key == "plugin:app|identifier") {
    reply.resolve(quote_js_string(context_.identifier));
  } else if (key == "plugin:event|listen" || key == "plugin:event|unlisten") {
    // Listeners live in the page's bridge; the shell only grants them.
    reply.resolve("null");
  } else {
    reply.reject(key + " is not available on this system");
  }
}

void GtkShell::on_message(WindowRecord* record, JSCValue* message, WebKitScriptMessageReply* webkit_reply) {
  Reply reply(std::make_unique<ScriptReplySink>(webkit_reply, jsc_value_get_context(message)));
  bool app_page = on_app_origin(webkit_web_view_get_uri(record->view));
  std::string cmd;
  std::string args = "{}";
  if (app_page && jsc_value_is_object(message)) {
    JSCValue* cmd_value = jsc_value_object_get_property(message, "cmd");
    JSCValue* args_value = jsc_value_object_get_property(message, "args");
    if (auto text = string_bytes(cmd_value)) cmd = std::move(*text);
    if (auto text = string_bytes(args_value)) args = std::move(*text);
    g_object_unref(cmd_value);
    g_object_unref(args_value);
  }

  PageCallDecision decision = route_page_call(context_.permissions, cmd, record->label, app_page);
  switch (decision.route) {
    case PageCallRoute::kRefused:
      reply.reject(decision.refusal);
      return;
    case PageCallRoute::kShellOperation:
      serve_shell_operation(cmd, reply);
      return;
    case PageCallRoute::kCommand:
      if (!handlers_.dispatch || !handlers_.dispatch(*this, cmd, args, reply)) {
        reply.reject(command_not_found_text(cmd));
      }
      return;
  }
}

gboolean GtkShell::on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                     gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  auto* self = static_cast<GtkShell*>(g_object_get_data(G_OBJECT(record->window), "tavro-shell"));
  guard::run_guarded([&] { self->on_message(record, message, reply); });
  return TRUE;
}

gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (on_app_origin(uri)) return FALSE;
  // Off the app origin (a link, a dropped file, a script): stay where we are.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void GtkShell::on_pick_response(GtkNativeDialog* dialog, int response, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  std::optional<std::string> picked;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      picked = name;
      g_free(name);
    }
  }
  // Closing the dialog by its window counts as cancelling it.
  std::vector<PickDone> waiting = std::move(self->picks_waiting_);
  self->picks_waiting_.clear();
  self->picker_ = nullptr;
  g_object_unref(dialog);  // the emission holds its own reference until it ends
  for (PickDone& done : waiting) {
    guard::run_guarded([&] { done(picked); });
  }
}

gboolean GtkShell::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* record = static_cast<WindowRecord*>(data);
  auto* self = static_cast<GtkShell*>(g_object_get_data(G_OBJECT(record->window), "tavro-shell"));
  bool hold = false;
  guard::run_guarded([&] {
    if (self->handlers_.on_window_event)
      hold = self->handlers_.on_window_event(*self, record->label, WindowEvent::kCloseRequested);
  });
  return hold ? TRUE : FALSE;
}

void GtkShell::on_destroy(GtkWidget* widget, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  for (auto it = self->windows_.begin(); it != self->windows_.end(); ++it) {
    if (GTK_WIDGET(it->second->window) == widget) {
      self->windows_.erase(it);
      return;
    }
  }
}

Status GtkShell::create_window(const WindowSpec& spec) {
  auto record = std::make_unique<WindowRecord>();
  record->label = spec.label;
  WindowRecord* raw = record.get();

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const char* allow[] = {"tavro://localhost/*", nullptr};
  std::string bridge = bridge_script(files_ ? files_->base_url() : "");
  for (const std::string& source : {bridge, dialog_script()}) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName, nullptr);
  std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_script_message), raw);

  bool automated = automation_ && spec.label == "main";
  GtkWidget* view_widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                                   "user-content-manager", content, "is-controlled-by-automation",
                                                   automated ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  raw->view = WEBKIT_WEB_VIEW(view_widget);
  GdkRGBA background;
  gdk_rgba_parse(&background, context_.background.c_str());
  webkit_web_view_set_background_color(raw->view, &background);
  g_signal_connect(raw->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);

  GtkWidget* window = gtk_application_window_new(app_);
  raw->window = GTK_WINDOW(window);
  g_object_set_data(G_OBJECT(window), "tavro-shell", this);
  gtk_window_set_title(raw->window, spec.title.c_str());
  gtk_window_set_default_size(raw->window, spec.width, spec.height);
  GdkGeometry hints{};
  hints.min_width = spec.min_width;
  hints.min_height = spec.min_height;
  gtk_window_set_geometry_hints(raw->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window), view_widget);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), raw);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
  if (automated) {
    // WebDriver closes its session by closing the view.
    g_signal_connect_swapped(raw->view, "close", G_CALLBACK(gtk_widget_destroy), window);
  }

  windows_[spec.label] = std::move(record);
  std::string url = std::string(kOrigin) + spec.url;
  webkit_web_view_load_uri(raw->view, url.c_str());
  gtk_widget_show_all(window);
  return Status::Ok();
}

void GtkShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->context_.product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                     auto* self = static_cast<GtkShell*>(data);
                     auto it = self->windows_.find("main");
                     return it == self->windows_.end() ? nullptr : it->second->view;
                   }),
                   self);
}

void GtkShell::start() {
  if (Result<std::unique_ptr<FileServer>> started = FileServer::start(); started.ok()) {
    files_ = std::move(*started);
  } else {
    log_failure("file server not started", started.status()).ignore();
  }

  std::string data_root = (handlers_.data_folder / "webview").string();
  std::string cache_root = std::string(g_get_user_cache_dir()) + "/" + context_.identifier + "/webview";
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_root.c_str(), "base-cache-directory", cache_root.c_str(), nullptr);
  web_context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, nullptr));
  g_object_unref(data);
  webkit_web_context_register_uri_scheme(
      web_context_, kScheme,
      [](WebKitURISchemeRequest* request, gpointer data) {
        guard::run_guarded([&] { static_cast<GtkShell*>(data)->serve_scheme(request); });
      },
      this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  if (automation_) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  for (const WindowSpec& spec : context_.windows) create_window(spec).ignore();  // cannot fail today
  if (handlers_.setup) handlers_.setup(*this);
}

int GtkShell::on_command_line(GApplication*, GApplicationCommandLine* line, gpointer data) {
  auto* self = static_cast<GtkShell*>(data);
  if (!self->started_) {
    self->started_ = true;
    g_application_hold(G_APPLICATION(self->app_));
    self->start();
    return 0;
  }
  int argc = 0;
  char** argv = g_application_command_line_get_arguments(line, &argc);
  std::vector<std::string> args(argv, argv + argc);
  g_strfreev(argv);
  const char* cwd = g_application_command_line_get_cwd(line);
  guard::run_guarded([&] {
    if (self->handlers_.on_second_instance) self->handlers_.on_second_instance(*self, args, cwd ? cwd : "");
  });
  return 0;
}

int GtkShell::run(int argc, char** argv) {
  args_.assign(argv, argv + argc);
  // Checked before anything else: without a display GTK would print its own
  // warning and exit from deep inside the application's start.
  if (!gtk_init_check(&argc, &argv)) {
    const char* display = gdk_get_display_arg_name();
    std::fprintf(stderr, "error while running %s: cannot open display%s%s\n", context_.product_name.c_str(),
                 display && *display ? ": " : "", display ? display : "");
    end_process(1);
  }
  GApplicationFlags flags = G_APPLICATION_HANDLES_COMMAND_LINE;
  if (automation_) flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
  app_ = gtk_application_new(context_.identifier.c_str(), flags);
  g_signal_connect(app_, "command-line", G_CALLBACK(on_command_line), this);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
    std::fprintf(stderr, "error while running %s: %s\n", context_.product_name.c_str(),
                 error ? error->message : "the application could not be registered");
    g_clear_error(&error);
    end_process(1);
  }
  loop_running_.store(true);
  int status = g_application_run(G_APPLICATION(app_), argc, argv);
  loop_running_.store(false);
  if (restart_requested()) {
    finish_restart();
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  // A later start ends here with the running instance's answer; the first one
  // with the code its exit request gave.
  return started_ ? exit_code_.load() : status;
}

}  // namespace

[[noreturn]] void run_shell(const AppContext& context, Handlers handlers, int argc, char** argv) {
  bool automation = automation_mode(argc, argv);
  reap_inherited_children();
  // Never destroyed: worker threads may still use it while the process ends.
  static NoDestructor<GtkShell> shell(context, std::move(handlers), automation);
  end_process(shell->run(argc, argv));
}

}  // namespace tavro::shell
