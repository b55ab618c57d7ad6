#pragma once
// Children that a program started in this process's place left behind: after
// a restart the old program's web-view helpers end, but they remain this
// process's children, and nothing here would ever collect them. Called once
// at start, before this program starts any child of its own, it waits for
// each of them on a detached thread of its own, by pid, so that no other wait
// (GLib's child watches) is disturbed.
// Thread rules: call once, on the main thread, before any child is started.

namespace tavro::shell {

void reap_inherited_children();

}  // namespace tavro::shell
