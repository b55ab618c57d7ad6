#pragma once
// The PC client's commands that run to completion in the dispatcher:
// `pc_state` (the status the page polls), `pc_auto` (stores the auto
// setting) and `pc_forget` (unpairs from the PC).
// Thread rules: run on the main thread; the client takes its own locks.
// Used before the client exists (never after start-up), they panic with
// "pcbooks not started".

#include "app/dispatcher.h"

namespace tavro::app {

Outcome pc_state_command(const CommandEnv& env, const Args& args);
Outcome pc_auto_command(const CommandEnv& env, const Args& args);
Outcome pc_forget_command(const CommandEnv& env, const Args& args);

}  // namespace tavro::app
