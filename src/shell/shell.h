#pragma once
// Shell: the one interface through which the rest of the program reaches the
// windowing layer (GTK and WebKit stay behind it). The real shell lives in
// gtk_shell.cpp; tests use a fake. The public methods are non-virtual and do
// the checks common to every implementation before they forward to `*_impl`.
//
// Thread rules: `emit`, `request_exit`, `run_on_main`, `spawn` and
// `set_served_folders`/`file_url` may be called from any thread, `restart`
// from any but the main thread. The window
// methods, `pick_folder`, `reveal` and `set_window_icons` run on the main
// (event-loop) thread only; from elsewhere go through `run_on_main`.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "shell/app_context.h"
#include "shell/file_scope.h"
#include "shell/reply.h"

namespace tavro::shell {

enum class WindowEvent { kCloseRequested };

inline constexpr char kIconNotDecoded[] = "the window icon is not a PNG picture";

// The window icon: one PNG picture per size.
using IconPictures = std::span<const std::span<const std::uint8_t>>;

// What `reveal` shows: the file manager's D-Bus ShowItems call with `uri`,
// else the argv started without a shell and without waiting.
struct RevealRequest {
  std::string uri;
  std::vector<std::string> fallback_argv;
};

// The answer of the folder picker: the picked folder, or nothing when the
// person cancelled. Runs on the main thread, once per pick_folder call.
using PickDone = std::function<void(std::optional<std::string> folder)>;

class Shell {
 public:
  virtual ~Shell() = default;

  // Delivers an event to every page; `payload_json` is a complete JSON text.
  void emit(std::string_view event, std::string_view payload_json);
  // Ends the event loop and the process with `code`, flushing first.
  void request_exit(int code);
  void run_on_main(std::function<void()> work);
  // Runs `task` on the worker pool.
  void spawn(std::function<void()> task);
  // Ends the event loop, gives up the single-instance name and starts
  // `program` in this process's place with the same arguments. Call it from
  // a worker thread, never the main one: that thread waits here for the
  // process to be replaced. A shell that cannot start a program ends with
  // code 0 instead.
  [[noreturn]] void restart(const std::filesystem::path& program);

  // Fails with the reason when the window was not shown. An existing window
  // with the label is restored, shown and focused.
  Status show_window(const WindowSpec& spec);
  // Restores and focuses the window; false when there is none with that label.
  bool present_window(std::string_view label);
  // Shows the system folder dialog and returns at once, without a nested
  // main loop: window events, exit requests and other calls go on while it
  // is open, and `done` runs when the person responds. A call while a dialog
  // is open waits for that dialog's answer.
  void pick_folder(std::string_view title, PickDone done);
  void reveal(const RevealRequest& request);
  // Sets the pictures that decode as the icon of every open window and of
  // every window made later; fails when none decodes.
  Status set_window_icons(IconPictures pngs);

  // The folders whose files the page may load through file URLs.
  void set_served_folders(ServedFolders folders);
  std::string file_url(std::string_view absolute_path);

 protected:
  virtual void emit_impl(std::string_view event, std::string_view payload_json) = 0;
  virtual void request_exit_impl(int code) = 0;
  virtual void run_on_main_impl(std::function<void()> work) = 0;
  virtual void spawn_impl(std::function<void()> task) = 0;
  virtual void restart_impl(const std::filesystem::path&) { request_exit_impl(0); }
  virtual Status show_window_impl(const WindowSpec& spec) = 0;
  virtual bool present_window_impl(std::string_view label) = 0;
  virtual void pick_folder_impl(std::string_view title, PickDone done) = 0;
  virtual void reveal_impl(const RevealRequest& request) = 0;
  virtual Status set_window_icons_impl(IconPictures pngs) = 0;
  virtual void set_served_folders_impl(ServedFolders folders) = 0;
  virtual std::string file_url_impl(std::string_view absolute_path) = 0;
};

// What the shell calls back into the program. All run on the main thread.
struct Handlers {
  // The program's data folder; the web view keeps its store (local storage)
  // in its "webview" sub-folder.
  std::filesystem::path data_folder;
  // Makes the data folder: called by the first start once it has a display,
  // before the web view's store could make it with looser rights. A start
  // that cannot open a display, or hands over to a running one, makes none.
  std::function<void(const std::filesystem::path&)> make_data_folder;
  // A later start of the program handed over its arguments and working folder.
  std::function<void(Shell&, std::vector<std::string> args, std::string cwd)> on_second_instance;
  // True holds the event back (the window stays open).
  std::function<bool(Shell&, std::string_view label, WindowEvent event)> on_window_event;
  // Runs once, after the start windows exist and before any page call.
  std::function<void(Shell&)> setup;
  // False when the name is unknown; the shell then rejects the call itself.
  std::function<bool(Shell&, std::string_view name, std::string_view args_json, Reply reply)> dispatch;
};

// The shell's own answer to a command name that nothing serves: "Command
// <name> not found", the name cut to its first kShownNameBytes bytes (on a
// character boundary, an ellipsis marking the cut) and its control
// characters written as \u00XX.
inline constexpr std::size_t kShownNameBytes = 64;
std::string command_not_found_text(std::string_view name);

// Builds the application and runs its event loop; never returns. The process
// ends through `request_exit` or with "error while running <product>: ..." and
// exit code 1 when the application cannot be built. `automation`: automation
// mode (automation_mode.h). `argv` are the process's own arguments (for the
// single-instance hand-over).
[[noreturn]] void run_shell(const AppContext& context, Handlers handlers, bool automation, int argc, char** argv);

}  // namespace tavro::shell
