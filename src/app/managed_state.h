#pragma once
// The program's one registered LibraryState: put in once by the start-up
// steps and handed to every command that needs it. Before registration the
// getter gives null, and the dispatcher then rejects such commands.
// Thread rules: register on the main thread before commands are served; the
// getter may be called from any thread (the share itself is atomic).

#include <memory>

namespace tavro::library {
struct LibraryState;
}

namespace tavro::app {

// The first registration stays; a later one is dropped.
void register_library_state(std::shared_ptr<library::LibraryState> state);
std::shared_ptr<library::LibraryState> managed_library_state();

}  // namespace tavro::app
