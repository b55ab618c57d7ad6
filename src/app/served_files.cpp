/*
 * Builds the folders the shell's file server may serve: each library root in native form, the data
 * folder, and three sub-folders of it.
 */
#include "app/served_files.h"

#include "app/cover_command.h"
#include "base/path_form.h"
#include "pcclient/download_folder.h"

namespace tavro::app {

shell::ServedFolders served_folders(const library::LibraryState::Locked& state) {
  shell::ServedFolders folders;
  for (const std::string& root : state->settings.roots) folders.roots.push_back(native_path(root));
  folders.data_folder = state.data_folder();
  for (const char* sub : {kCoversFolder, pcclient::kDownloadsFolder, pcclient::kPcCoversFolder}) {
    folders.data_served.push_back(state.data_folder() / sub);
  }
  return folders;
}

void update_served_files(shell::Shell& shell, library::LibraryState& state) {
  // The lock from state.lock() lives until this whole statement ends, so it is still held while
  // the shell takes the list.
  shell.set_served_folders(served_folders(state.lock()));
}

}  // namespace tavro::app
