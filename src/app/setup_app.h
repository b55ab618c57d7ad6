#pragma once
// The start-up steps that run once on the main thread after window "main"
// exists and before any page call is served: the data folder, the crash-log
// path and hook, the window icon, the library's own steps, the PC client's
// start-up, the folders the file server may serve, and (on a thread of its
// own) the removal of what killed updates left beside the program.

#include "app/dispatcher.h"
#include "shell/shell.h"

namespace tavro::app {

// What every command receives: `shell`, the program's one LibraryState and
// its PC client. The caller hands it to each dispatch; nothing is looked up
// elsewhere.
CommandEnv setup_app(shell::Shell& shell);

}  // namespace tavro::app
