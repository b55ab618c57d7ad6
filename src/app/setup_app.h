#pragma once
// The start-up steps that run once on the main thread after window "main"
// exists and before any page call is served: the data folder, the crash-log
// path and hook, the window icon, the library's own steps, and the folders the
// file server may serve.

#include <memory>

#include "library/library_state.h"
#include "shell/shell.h"

namespace tavro::app {

// The program's one LibraryState, which the caller hands to every command
// through CommandEnv.
std::shared_ptr<library::LibraryState> setup_app(shell::Shell& shell);

}  // namespace tavro::app
