#include "shell/exit_signals.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "base/errno_text.h"
#include "base/failure_log.h"
#include "guard/panic.h"

namespace tavro::shell {
namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "set inside a signal handler");
std::atomic<bool> arrived{false};
// The write end of the pipe that wakes the main loop; set before any handler.
std::atomic<int> wake_fd{-1};

// Async-signal-safe: an atomic store and a write of one byte, the signal's
// number. A full pipe drops the byte: the loop is woken already.
void note_signal(int signal) {
  const int saved = errno;
  arrived.store(true);
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] ssize_t written = ::write(wake_fd.load(), &byte, 1);
  errno = saved;
}

gboolean on_wake(gint fd, GIOCondition, gpointer data) {
  const auto& on_signal = *static_cast<const std::function<void(int)>*>(data);
  unsigned char signals[32];
  for (ssize_t got; (got = ::read(fd, signals, sizeof signals)) > 0;) {
    for (ssize_t i = 0; i < got; ++i) {
      // A failure is reported as a panic rather than unwinding into GLib.
      // A second signal is a second close request, as a second click on
      // the close box is.
      guard::run_guarded([&] { on_signal(signals[i]); });
    }
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

void watch_exit_signals(std::function<void(int signal)> on_signal) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    // Without it the signals keep their default: they end the program at once.
    log_failure("exit signals not watched", Status::Fail(errno_text(errno))).ignore();
    return;
  }
  wake_fd.store(fds[1]);
  g_unix_fd_add_full(G_PRIORITY_DEFAULT, fds[0], G_IO_IN, on_wake,
                     new std::function<void(int)>(std::move(on_signal)),
                     [](gpointer data) { delete static_cast<std::function<void(int)>*>(data); });
  struct sigaction action {};
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kExitSignals) ::sigaction(signal, &action, nullptr);
}

bool exit_signal_arrived() { return arrived.load(); }

}  // namespace tavro::shell
