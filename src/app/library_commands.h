#pragma once
// The small library commands: the library folders (list, add, remove, pick,
// suggest), starting a rescan, the rescan status and all saved places.
// Thread rules: all run on the main thread; each takes the LibraryState lock
// only to copy or change data, and starts a rescan after releasing it.
// pick_root returns with the folder dialog open and answers its call when
// the person responds (still on the main thread); it needs env.reply.

#include "app/dispatcher.h"
#include "library/library_state.h"

namespace tavro::app {

inline constexpr char kPickRootTitle[] = "Pick a folder with audiobooks";

Outcome roots_command(const CommandEnv& env, const Args& args);
Outcome rescan_command(const CommandEnv& env, const Args& args);
Outcome scan_state_command(const CommandEnv& env, const Args& args);
Outcome progress_all_command(const CommandEnv& env, const Args& args);
Outcome add_root_command(const CommandEnv& env, const Args& args);
Outcome remove_root_command(const CommandEnv& env, const Args& args);
Outcome pick_root_command(const CommandEnv& env, const Args& args);
Outcome suggest_roots_command(const CommandEnv& env, const Args& args);

}  // namespace tavro::app
