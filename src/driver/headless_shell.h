#pragma once
// HeadlessShell: the shell interface without windows, for the driver. The
// driver's own thread is the main thread: it runs a queue of work (calls from
// standard input, work handed over with run_on_main, the exit request) until
// the input has ended and every call is answered, or until an exit is asked
// for. The folder picker answers with $TAVRO_DRIVER_PICK, or is cancelled when
// that is unset or empty. There are no windows to show, focus or decorate.
// A restart ends the loop like an exit request and leaves the new program to
// the driver's own start-up, which runs it in its place.
// Thread rules: as for every shell; `run_main_loop` runs on one thread only.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace tavro::driver {

inline constexpr char kPickEnv[] = "TAVRO_DRIVER_PICK";
inline constexpr char kNoWindows[] = "the headless driver has no windows";

class HeadlessShell : public shell::Shell {
 public:
  // Work for the main thread; runs in arrival order.
  void post(std::function<void()> work);
  // No more calls will come; the loop ends once every call is answered.
  void input_ended();
  void call_started();
  void call_answered();

  // Runs posted work; returns the exit code asked for, or 0 when the input
  // ended and nothing is left to answer.
  int run_main_loop();
  // The program a restart asked for, once one did.
  std::optional<std::filesystem::path> restart_program() const;

 protected:
  void emit_impl(std::string_view event, std::string_view payload_json) override;
  void request_exit_impl(int code) override;
  void run_on_main_impl(std::function<void()> work) override;
  void spawn_impl(std::function<void()> task) override;
  void restart_impl(const std::filesystem::path& program) override;
  Status show_window_impl(const shell::WindowSpec& spec) override;
  bool present_window_impl(std::string_view label) override;
  void pick_folder_impl(std::string_view title, shell::PickDone done) override;
  void reveal_impl(const shell::RevealRequest& request) override;
  Status set_window_icons_impl(shell::IconPictures pngs) override;
  void set_served_folders_impl(shell::ServedFolders folders) override;
  std::string file_url_impl(std::string_view absolute_path) override;

 private:
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;          // guarded by mutex_
  bool input_ended_ = false;                          // guarded by mutex_
  std::size_t unanswered_ = 0;                        // guarded by mutex_
  std::optional<int> exit_code_;                      // guarded by mutex_
  std::optional<std::filesystem::path> restart_;      // guarded by mutex_
};

}  // namespace tavro::driver
