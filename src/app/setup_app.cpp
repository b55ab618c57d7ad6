#include "app/setup_app.h"

#include <filesystem>

#include "app/crash_log.h"
#include "app/embedded_files.h"
#include "app/served_files.h"
#include "base/failure_log.h"
#include "guard/guarded_thread.h"
#include "library/rescan.h"
#include "pcclient/places_sync.h"
#include "pcclient/process_client.h"
#include "records/data_folder.h"
#include "updater/executable_install.h"

namespace tavro::app {
namespace fs = std::filesystem;

CommandEnv setup_app(shell::Shell& shell) {
  fs::path folder = records::data_folder_or_exit();
  records::create_data_folder(folder);

  set_crash_log_path(folder / kCrashLogName);
  install_crash_log_hook(*crash_log_path());

  // Pictures that do not decode leave the windows without an icon.
  log_failure("no window icon", shell.set_window_icons(window_icon_pngs())).ignore();

  // Each file is all or nothing, and nothing is written back here: a damaged
  // file stays as it is until its next save.
  std::shared_ptr<library::LibraryState> state = library::load_library_state(folder);
  // The PC client reads its own files; it writes pc.json only when this
  // device has no id yet, and re-queues unfinished downloads.
  pcclient::init_pcbooks(folder);
  std::shared_ptr<pcclient::PcClient> pc = pcclient::running_client();
  // Runs for the life of the program, joined or not: the first sync comes
  // one period after start.
  pcclient::start_places_sync(*pc, state);
  const bool has_roots = !state->lock()->settings.roots.empty();
  update_served_files(shell, *state);
  if (has_roots) library::start_rescan(state);
  // An install killed part way leaves a program-sized file beside the
  // program; removing it may take a while, so not here on the main thread.
  guard::start_guarded_thread("update-leftovers", [] {
    if (auto own = updater::read_own_executable()) updater::remove_update_leftovers(*own);
  }).detach();
  return CommandEnv{&shell, std::move(state), std::move(pc)};
}

}  // namespace tavro::app
