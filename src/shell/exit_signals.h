#pragma once
// The signals that ask the program to end: SIGTERM (logging out, `kill`,
// `systemctl --user stop`), SIGINT (Ctrl+C in a terminal) and SIGHUP (the
// terminal went away). The shell answers each as a close of the main window,
// so that the page saves the listening place before the program ends. The
// signal handler only notes the signal and wakes the main loop, which then
// makes the call: nothing else runs inside the handler.
// Thread rules: `watch_exit_signals` once, on the main thread, before its
// loop runs; `on_signal` runs on the main thread, once per signal received.
// `exit_signal_arrived` may be asked from any thread.

#include <csignal>
#include <functional>

namespace tavro::shell {

inline constexpr int kExitSignals[] = {SIGTERM, SIGINT, SIGHUP};

void watch_exit_signals(std::function<void(int signal)> on_signal);

// True once one of the signals has arrived, even while the main loop has not
// made its call yet. A terminal's Ctrl+C reaches the engine's processes too,
// and their end may be seen before the loop gets to the signal.
bool exit_signal_arrived();

}  // namespace tavro::shell
