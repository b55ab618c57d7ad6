#pragma once
// The program's entry: builds the application context on its own thread, then
// hands the process's first thread to the shell's event loop for good.

namespace tavro::app {

[[noreturn]] void run(int argc, char** argv);
[[noreturn]] void app_main(int argc, char** argv);

}  // namespace tavro::app
