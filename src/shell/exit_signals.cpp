#include "shell/exit_signals.h"

#include <glib-unix.h>

#include <memory>

#include "guard/panic.h"

namespace tavro::shell {
namespace {

struct Watch {
  int signal;
  std::shared_ptr<const std::function<void(int)>> on_signal;
};

gboolean on_exit_signal(gpointer data) {
  const Watch& watch = *static_cast<const Watch*>(data);
  // A failure is reported as a panic rather than unwinding into GLib.
  guard::run_guarded([&] { (*watch.on_signal)(watch.signal); });
  // A second signal is a second close request, as a second click on the
  // close box is.
  return G_SOURCE_CONTINUE;
}

}  // namespace

void watch_exit_signals(std::function<void(int signal)> on_signal) {
  auto shared = std::make_shared<const std::function<void(int)>>(std::move(on_signal));
  for (int signal : kExitSignals) {
    g_unix_signal_add_full(G_PRIORITY_DEFAULT, signal, on_exit_signal, new Watch{signal, shared},
                           [](gpointer data) { delete static_cast<Watch*>(data); });
  }
}

}  // namespace tavro::shell
