// The real shell: the Shell interface over GTK and WebKit. It ties the parts
// together (the single instance, the windows, the web context with the app
// scheme, the script bridge, the file server, the folder picker, the reveal
// over D-Bus) and owns the process's end: exit requests, the restart, and the
// end when the main page keeps dying.
// Everything here runs on the main thread unless it says otherwise.

#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/failure_log.h"
#include "base/no_destructor.h"
#include "shell/app_windows.h"
#include "shell/exec_program.h"
#include "shell/exit_signals.h"
#include "shell/file_manager_reveal.h"
#include "shell/file_server.h"
#include "shell/folder_picker.h"
#include "shell/inherited_children.h"
#include "shell/main_thread.h"
#include "shell/page_process.h"
#include "shell/page_scripts.h"
#include "shell/painting_mode.h"
#include "shell/script_bridge.h"
#include "shell/shell.h"
#include "shell/single_instance.h"
#include "shell/task_pool.h"
#include "shell/web_automation.h"
#include "shell/web_context.h"

namespace tavro::shell {
namespace {

constexpr std::chrono::seconds kExitGrace{2};
// The program ends with this code when its main page kept dying.
constexpr int kPageGaveUpExitCode = 1;

[[noreturn]] void end_process(int code) {
  std::fflush(nullptr);
  ::_exit(code);
}

class GtkShell final : public Shell {
 public:
  GtkShell(const AppContext& context, Handlers handlers, bool automation)
      : context_(context),
        handlers_(std::move(handlers)),
        automation_(automation),
        windows_(context, automation,
                 {.on_page_message =
                      [this](std::string_view label, bool app_page, JSCValue* message, WebKitScriptMessageReply* reply) {
                        answer_page_message(context_, label, app_page, message, reply,
                                            [this](std::string_view name, std::string_view args, Reply answer) {
                                              return handlers_.dispatch &&
                                                     handlers_.dispatch(*this, name, args, std::move(answer));
                                            });
                      },
                  .on_close_request = [this](std::string_view label) { return hold_close(label); },
                  // A signal counts as it arrives: Ctrl+C reaches the page's
                  // process too, whose end may be seen before the signal's call.
                  .closing = [this] { return closing_ || exit_signal_arrived(); },
                  .on_page_ended_while_closing = [this](std::string_view label) { end_without_page(label); },
                  .on_page_given_up = [this](std::string_view label) { give_up_page(label); }}) {}

  int run(int argc, char** argv);

 protected:
  void emit_impl(std::string_view event, std::string_view payload_json) override {
    invoke_on_main([this, script = emit_script(event, payload_json)] { windows_.run_in_app_pages(script); });
  }

  void request_exit_impl(int code) override {
    exit_code_.store(code);
    if (!loop_running_.load()) end_process(code);
    quit_loop();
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
    quit_loop();
    // Normally the main thread restarts once its loop has ended; when the
    // loop is held, the restart goes on from here, as an exit request does.
    std::this_thread::sleep_for(kExitGrace);
    finish_restart();
  }

  Status show_window_impl(const WindowSpec& spec) override { return windows_.show(spec); }

  bool present_window_impl(std::string_view label) override { return windows_.present(label); }

  void pick_folder_impl(std::string_view title, PickDone done) override {
    picker_.pick(windows_.window(context_.main_window), title, std::move(done));
  }

  void reveal_impl(const RevealRequest& request) override { reveal_in_file_manager(request); }

  Status set_window_icons_impl(IconPictures pngs) override { return windows_.set_icons(pngs); }

  void set_served_folders_impl(ServedFolders folders) override {
    if (files_) files_->scope().set(std::move(folders));
  }

  std::string file_url_impl(std::string_view absolute_path) override {
    return files_ ? files_->file_url(absolute_path) : std::string();
  }

 private:
  void start();
  // Asks the main thread to end its loop; `run` goes on from there.
  void quit_loop() {
    invoke_on_main([this] {
      if (instance_) instance_->quit();
    });
  }
  bool restart_requested();
  void finish_restart();
  void give_up_page(std::string_view label);
  bool hold_close(std::string_view label);
  void close_on_signal();
  void end_without_page(std::string_view label);

  const AppContext& context_;
  Handlers handlers_;
  const bool automation_;
  std::unique_ptr<SingleInstance> instance_;  // made in run, once GTK is up
  std::unique_ptr<FileServer> files_;         // null when it did not start
  GObjectHandle<WebKitWebContext> web_context_;
  AppWindows windows_;
  FolderPicker picker_;
  std::atomic<int> exit_code_{0};
  std::atomic<bool> loop_running_{false};
  std::thread::id main_thread_ = std::this_thread::get_id();
  std::vector<std::string> args_;  // the process's own, for a restart
  std::mutex restart_mutex_;
  std::optional<std::filesystem::path> restart_program_;  // guarded by restart_mutex_
  std::atomic<bool> restart_claimed_{false};
  bool closing_ = false;  // a close of the main window was held back; main thread only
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
  if (instance_) instance_->release_name();
  exec_program(program, args_);
}

// Without its page the main window is no player: the person is told, and the
// program ends once they close the message. Any other window just goes; it
// can be opened again.
void GtkShell::give_up_page(std::string_view label) {
  GtkWindow* window = windows_.window(label);
  if (label != context_.main_window) {
    if (window) gtk_widget_destroy(GTK_WIDGET(window));
    return;
  }
  show_page_gave_up(window, context_.product_name, [this] { request_exit(kPageGaveUpExitCode); });
}

bool GtkShell::hold_close(std::string_view label) {
  const bool held =
      handlers_.on_window_event && handlers_.on_window_event(*this, label, WindowEvent::kCloseRequested);
  if (held && label == context_.main_window) closing_ = true;
  return held;
}

// A signal to end the program is a close of the main window: the page saves
// the place and quits, with the close's time limit behind it.
void GtkShell::close_on_signal() {
  if (!hold_close(context_.main_window)) request_exit(0);
}

// The main window's page cannot save or quit any more, so the close has
// nothing left to wait for: the place stays as the page's last save left it.
void GtkShell::end_without_page(std::string_view label) {
  if (label == context_.main_window) request_exit(0);
}

void GtkShell::start() {
  if (handlers_.make_data_folder) handlers_.make_data_folder(handlers_.data_folder);
  report_painting_mode();
  watch_exit_signals([this](int) { close_on_signal(); });
  if (Result<std::unique_ptr<FileServer>> started = FileServer::start(); started.ok()) {
    files_ = std::move(*started);
  } else {
    log_failure("file server not started", started.status()).ignore();
  }
  web_context_ = make_web_context(context_, handlers_.data_folder);
  if (automation_) allow_automation(web_context_.get(), context_, windows_);
  windows_.attach(instance_->app(), web_context_.get(), files_ ? files_->base_url() : "");
  for (const WindowSpec& spec : context_.windows) windows_.show(spec).ignore();  // cannot fail today
  if (handlers_.setup) handlers_.setup(*this);
}

int GtkShell::run(int argc, char** argv) {
  args_.assign(argv, argv + argc);
  // The window's class (X11) and app id (Wayland) are the identifier, the
  // name of the desktop entry, so the desktop ties the window to the entry.
  g_set_prgname(context_.identifier.c_str());
  // Unless the person names a backend, GDK tries broadway after Wayland and
  // X11; looking for its socket makes ~/.cache when XDG_RUNTIME_DIR is unset,
  // so a start without a display would leave a folder behind.
  if (!g_getenv("GDK_BACKEND")) gdk_set_allowed_backends("wayland,x11");
  // Checked before anything else: without a display GTK would print its own
  // warning and exit from deep inside the application's start.
  if (!gtk_init_check(&argc, &argv)) {
    const char* display = gdk_get_display_arg_name();
    std::fprintf(stderr, "error while running %s: cannot open display%s%s\n", context_.product_name.c_str(),
                 display && *display ? ": " : "", display ? display : "");
    end_process(1);
  }
  // After the start: GTK sets the class from the name, capitalised, there.
  gdk_set_program_class(context_.identifier.c_str());
  instance_ = std::make_unique<SingleInstance>(
      context_.identifier, automation_,
      InstanceHooks{.first_start = [this] { start(); },
                    .later_start =
                        [this](std::vector<std::string> args, std::string cwd) {
                          if (handlers_.on_second_instance) handlers_.on_second_instance(*this, std::move(args), cwd);
                        }});
  if (Status registered = instance_->register_on_bus(); !registered.ok()) {
    std::fprintf(stderr, "error while running %s: %s\n", context_.product_name.c_str(),
                 registered.message().c_str());
    end_process(1);
  }
  loop_running_.store(true);
  int status = instance_->run(argc, argv);
  loop_running_.store(false);
  if (restart_requested()) {
    finish_restart();
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  // A later start ends here with the running instance's answer; the first one
  // with the code its exit request gave.
  return instance_->started() ? exit_code_.load() : status;
}

}  // namespace

[[noreturn]] void run_shell(const AppContext& context, Handlers handlers, bool automation, int argc, char** argv) {
  // First: it may set the environment, which is safe only while this is the
  // one thread, and the engine's processes inherit it.
  choose_painting_mode();
  reap_inherited_children();
  // Never destroyed: worker threads may still use it while the process ends.
  static NoDestructor<GtkShell> shell(context, std::move(handlers), automation);
  end_process(shell->run(argc, argv));
}

}  // namespace tavro::shell
