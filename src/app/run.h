#pragma once
// The program's entry: builds the application context on its own thread, then
// hands the process's first thread to the shell's event loop for good.
// Called once, on the process's first thread; never returns: the process ends
// through an exit request or a start-up failure.

namespace tavro::app {

[[noreturn]] void run(int argc, char** argv);
[[noreturn]] void app_main(int argc, char** argv);

}  // namespace tavro::app
