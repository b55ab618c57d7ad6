#pragma once
// Children that a program started in this process's place left behind: after
// a restart the old program's web-view helpers end, but they remain this
// process's children, and nothing here would ever collect them. Called once
// at start, before this program starts any child of its own, it waits for
// each of them on a detached thread of its own, by pid, so that no other wait
// (GLib's child watches) is disturbed.
// Thread rules: call once, on the main thread, before any child is started.

#include <sys/types.h>

#include <filesystem>

namespace tavro::shell {

void reap_inherited_children();

// The parent pid in a /proc/<pid>/stat file; -1 when it cannot be read
// whole (the process may end while it is read) or holds no parent.
pid_t parent_pid_in(const std::filesystem::path& stat_file);

}  // namespace tavro::shell
