#pragma once
// The update commands: `check_update` replies null or {"version","notes"};
// `install_update` checks again, has the updater fetch, verify and install
// the newer version and then restarts the program, so it gives no reply on
// success. "No update right now" when nothing newer is offered; every other
// failure is the updater's own text. A program whose updates come with the
// system's packages has both refused with the updater's text for it before
// any request. Only one install runs at a time: a second call while one is
// under way is refused with kInstallRunning.
// Thread rules: both run as worker tasks; their network and disk work goes
// to the blocking pool.

#include "app/dispatcher.h"

namespace tavro::app {

inline constexpr char kNoUpdate[] = "No update right now";
inline constexpr char kInstallRunning[] = "An update is already being installed";

Outcome check_update_command(const CommandEnv& env, const Args& args);
Outcome install_update_command(const CommandEnv& env, const Args& args);

}  // namespace tavro::app
