#include "shell/main_thread.h"

#include <glib.h>

#include "guard/panic.h"

namespace tavro::shell {

void invoke_on_main(std::function<void()> work) {
  // GLib owns the heap copy from here and frees it through the destroy notify.
  auto* heap = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      g_main_context_default(), G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        guard::run_guarded([&] { (*static_cast<std::function<void()>*>(data))(); });
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace tavro::shell
