#include "app/library_commands.h"

#include <string>

#include "app/suggest_roots.h"
#include "json/writer.h"
#include "library/rescan.h"
#include "records/progress.h"
#include "text/unicode.h"

namespace tavro::app {
namespace {

// Book files under a new library folder must be playable at once.
void update_served_folders(const CommandEnv& env) {
  std::vector<std::filesystem::path> folders;
  {
    folders = served_folders(env.state->lock());
  }
  env.shell->set_file_folders(std::move(folders));
}

}  // namespace

std::vector<std::filesystem::path> served_folders(const library::LibraryState::Locked& state) {
  std::vector<std::filesystem::path> folders{state.data_folder()};
  for (const std::string& root : state->settings.roots) folders.emplace_back(root);
  return folders;
}

Outcome roots_command(const CommandEnv& env, const Args&) {
  std::vector<std::string> roots = env.state->lock()->settings.roots;
  return Outcome::value(json::write_string_array(roots));
}

Outcome rescan_command(const CommandEnv& env, const Args&) {
  library::start_rescan(env.state);
  return Outcome::null();
}

Outcome scan_state_command(const CommandEnv& env, const Args&) {
  library::ScanState scan = env.state->lock()->scan;
  json::Writer w;
  library::write_scan_state(w, scan);
  return Outcome::value(w.take());
}

Outcome progress_all_command(const CommandEnv& env, const Args&) {
  records::ProgressMap progress = env.state->lock()->progress;
  return Outcome::value(records::write_progress(progress));
}

Outcome add_root_command(const CommandEnv& env, const Args& args) {
  if (auto refused = library::add_library_root(env.state, args.text(0))) return Outcome::error(std::move(*refused));
  update_served_folders(env);
  return Outcome::null();
}

Outcome remove_root_command(const CommandEnv& env, const Args& args) {
  const std::string& path = args.text(0);
  {
    auto locked = env.state->lock();
    // Byte for byte and untrimmed: the page sends the stored text back.
    std::erase(locked->settings.roots, path);
    library::save_settings(locked);
  }
  update_served_folders(env);
  library::start_rescan(env.state);
  return Outcome::null();
}

Outcome pick_root_command(const CommandEnv& env, const Args&) {
  std::optional<std::string> chosen = env.shell->pick_folder(kPickRootTitle);
  if (!chosen) return Outcome::value("\"\"");
  // The folder's display form: a name that is not UTF-8 must never reach
  // settings.json, which would then be refused at the next start.
  std::string picked = text::to_valid_utf8(*chosen);
  if (auto refused = library::add_library_root(env.state, picked)) return Outcome::error(std::move(*refused));
  update_served_folders(env);
  std::string reply;
  json::append_string(reply, picked);
  return Outcome::value(std::move(reply));
}

Outcome suggest_roots_command(const CommandEnv&, const Args&) {
  return Outcome::value(json::write_string_array(suggested_roots()));
}

}  // namespace tavro::app
