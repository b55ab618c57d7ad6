#pragma once
// Handing work to the main (event-loop) thread, where GTK and WebKit objects
// may be touched. The work runs inside `run_guarded`, so a failure in it is
// reported as a panic rather than unwinding into GLib.
// Thread rules: any thread. From the main thread itself the work runs at once.

#include <functional>

namespace tavro::shell {

void invoke_on_main(std::function<void()> work);

}  // namespace tavro::shell
