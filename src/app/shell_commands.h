#pragma once
// The command bodies that deal with the program and its windows rather than
// the library: quit, reveal, storage_places, media_base, manual_open and
// crash_native. Each is a row of the dispatcher's table.
// Thread rules: as the table says (manual_open runs on a worker; the others on
// the main thread).

#include "app/dispatcher.h"
#include "shell/app_context.h"

namespace tavro::app {

// The manual window's fixed settings.
shell::WindowSpec manual_window_spec();

Outcome quit_command(const CommandEnv& env, const Args& args);
Outcome reveal_command(const CommandEnv& env, const Args& args);
Outcome storage_places_command(const CommandEnv& env, const Args& args);
Outcome media_base_command(const CommandEnv& env, const Args& args);
Outcome manual_open_command(const CommandEnv& env, const Args& args);
Outcome crash_native_command(const CommandEnv& env, const Args& args);

}  // namespace tavro::app
