#include "app/window_events.h"

#include <thread>

#include "guard/panic.h"

namespace tavro::app {

bool on_window_event(shell::Shell& shell, std::string_view label, shell::WindowEvent event,
                     std::chrono::milliseconds exit_delay) {
  if (label != "main" || event != shell::WindowEvent::kCloseRequested) return false;
  shell.emit("books-close", "null");
  // Every close request gets its own fallback; the first one to fire wins.
  shell::Shell* target = &shell;
  bool started = guard::run_guarded([&] {
    std::thread([target, exit_delay] {
      guard::set_thread_name("exit-after-close");
      guard::run_guarded([&] { exit_after_close(*target, exit_delay); });
    }).detach();
  });
  // Without its fallback the window could stay open for good; the failure is
  // reported as a panic and the program stops.
  if (!started) shell.request_exit(kPanicExitCode);
  return true;
}

void exit_after_close(shell::Shell& shell, std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  shell.request_exit(0);
}

void on_second_instance(shell::Shell& shell, const std::vector<std::string>&, const std::string&) {
  // The second start's arguments open nothing.
  shell.present_window("main");
}

}  // namespace tavro::app
