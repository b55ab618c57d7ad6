#pragma once
// What the page may load through file URLs: the audio files and pictures of
// the library folders, and in the data folder only the cover cache and the
// PC client's downloaded books and cover cache. The shell's file scope keeps
// everything else in the data folder (settings, library, progress, the PC
// link, the crash log, the web view's storage) out of reach.
// Thread rules: served_folders runs under the lock its guard holds;
// update_served_files takes the lock itself and may run on any thread.

#include "library/library_state.h"
#include "shell/shell.h"

namespace tavro::app {

shell::ServedFolders served_folders(const library::LibraryState::Locked& state);

// Hands the state's served folders to the shell; called whenever the library
// folders change, so book files under a new folder play at once.
void update_served_files(shell::Shell& shell, library::LibraryState& state);

}  // namespace tavro::app
