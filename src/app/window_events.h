#pragma once
// How the program answers its windows: a close request of "main" is held
// back, the page hears "books-close", and the process ends with code 0 three
// seconds later whatever the page does; a second start brings "main" forward.
// Thread rules: the handlers run on the main thread; `exit_after_close` runs on
// a detached thread of its own.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.h"

namespace tavro::app {

// The label of the program's one main window, given to the shell by the
// application context.
inline constexpr char kMainWindow[] = "main";

inline constexpr std::chrono::milliseconds kExitAfterClose{3000};
// The code the program stops with when the fallback thread cannot start.
inline constexpr int kPanicExitCode = 101;

// How the fallback waits before it ends the program: the program's own
// sleeps on the fallback's thread; tests put a recording one in its place.
using ExitWait = std::function<void(std::chrono::milliseconds delay)>;
void sleep_before_exit(std::chrono::milliseconds delay);

// True when the event is held back.
bool on_window_event(shell::Shell& shell, std::string_view label, shell::WindowEvent event,
                     ExitWait wait = sleep_before_exit);
// Waits kExitAfterClose through `wait`, then asks for exit code 0.
void exit_after_close(shell::Shell& shell, const ExitWait& wait = sleep_before_exit);
void on_second_instance(shell::Shell& shell, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace tavro::app
