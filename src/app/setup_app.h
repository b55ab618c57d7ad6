#pragma once
// The start-up steps that run once on the main thread after window "main"
// exists and before any page call is served: the data folder, the crash-log
// path and hook, the window icon, the library's own steps, the PC client's
// start-up, and the folders the file server may serve.

#include "shell/shell.h"

namespace tavro::app {

void setup_app(shell::Shell& shell);

}  // namespace tavro::app
