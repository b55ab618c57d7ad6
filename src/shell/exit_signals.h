#pragma once
// The signals that ask the program to end: SIGTERM (logging out, `kill`,
// `systemctl --user stop`), SIGINT (Ctrl+C in a terminal) and SIGHUP (the
// terminal went away). The shell answers each as a close of the main window,
// so that the page saves the listening place before the program ends. GLib's
// unix signal sources turn a signal into a call on the main loop: nothing
// runs inside the signal handler itself.
// Thread rules: call once, on the main thread, before its loop runs;
// `on_signal` runs on the main thread, once per signal received.

#include <csignal>
#include <functional>

namespace tavro::shell {

inline constexpr int kExitSignals[] = {SIGTERM, SIGINT, SIGHUP};

void watch_exit_signals(std::function<void(int signal)> on_signal);

}  // namespace tavro::shell
