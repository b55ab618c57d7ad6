#pragma once
// Showing a file in the person's file manager: the FileManager1 ShowItems
// call on the session bus, else (no bus, no file manager on it, an error
// answer) the request's fallback program, started without a shell and
// without waiting. Failures of the fallback are dropped: there is no one
// left to tell.
// Thread rules: main thread (the bus call answers through its main loop).
// Returns at once; the bus call times out after 5 seconds.

#include "shell/shell.h"

namespace tavro::shell {

void reveal_in_file_manager(const RevealRequest& request);

}  // namespace tavro::shell
