#include "app/window_events.h"

#include <thread>

#include "guard/guarded_thread.h"
#include "guard/panic.h"

namespace tavro::app {

void sleep_before_exit(std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); }

bool on_window_event(shell::Shell& shell, std::string_view label, shell::WindowEvent event, ExitWait wait) {
  if (label != kMainWindow || event != shell::WindowEvent::kCloseRequested) return false;
  shell.emit("books-close", "null");
  // Every close request gets its own fallback; the first one to fire wins.
  shell::Shell* target = &shell;
  bool started = guard::run_guarded([&] {
    guard::start_guarded_thread("exit-after-close", [target, wait = std::move(wait)] {
      exit_after_close(*target, wait);
    }).detach();
  });
  // Without its fallback the window could stay open for good; the failure is
  // reported as a panic and the program stops.
  if (!started) shell.request_exit(kPanicExitCode);
  return true;
}

void exit_after_close(shell::Shell& shell, const ExitWait& wait) {
  wait(kExitAfterClose);
  shell.request_exit(0);
}

void on_second_instance(shell::Shell& shell, const std::vector<std::string>&, const std::string&) {
  // The second start's arguments open nothing.
  shell.present_window(kMainWindow);
}

}  // namespace tavro::app
