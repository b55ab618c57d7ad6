#include "app/library_commands.h"

#include <string>

#include "app/served_files.h"
#include "app/suggest_roots.h"
#include "base/path_form.h"
#include "json/writer.h"
#include "library/rescan.h"
#include "records/progress.h"
#include "text/unicode.h"

namespace tavro::app {
namespace {

void update_served_folders(const CommandEnv& env) { update_served_files(*env.shell, *env.state); }

// What pick_root answers once the person has responded.
Outcome picked_root(const CommandEnv& env, const std::optional<std::string>& chosen) {
  if (!chosen) return Outcome::value("\"\"");
  // The folder's record form: a name that is not UTF-8 must never reach
  // settings.json, which would then be refused at the next start, and must
  // still lead back to the folder.
  std::string picked = path_form(std::string_view(*chosen));
  if (Status added = library::add_library_root(env.state, picked); !added.ok()) return Outcome::error(added.message());
  update_served_folders(env);
  std::string reply;
  json::append_string(reply, picked);
  return Outcome::value(std::move(reply));
}

}  // namespace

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
  if (Status added = library::add_library_root(env.state, args.text(0)); !added.ok()) {
    return Outcome::error(added.message());
  }
  update_served_folders(env);
  return Outcome::null();
}

Outcome remove_root_command(const CommandEnv& env, const Args& args) {
  const std::string& path = args.text(0);
  {
    auto locked = env.state->lock();
    // Byte for byte and untrimmed: the page sends the stored text back.
    std::erase(locked->settings.roots, path);
    library::store_settings(locked).ignore();  // the reply stays null
  }
  update_served_folders(env);
  library::start_rescan(env.state);
  return Outcome::null();
}

Outcome pick_root_command(const CommandEnv& env, const Args&) {
  // The dialog is shown without holding the main thread: the call is
  // answered when the person responds, while a close of the window, quit
  // and every other call go on meanwhile.
  CommandEnv kept{env.shell, env.state, env.pc, std::nullopt};
  shell::Reply reply = env.reply.value();
  env.shell->pick_folder(kPickRootTitle, [kept, reply](std::optional<std::string> chosen) mutable {
    Outcome outcome = picked_root(kept, chosen);
    if (outcome.ok) {
      reply.resolve(std::move(outcome.text));
    } else {
      reply.reject(std::move(outcome.text));
    }
  });
  return Outcome::answered_later();
}

Outcome suggest_roots_command(const CommandEnv&, const Args&) {
  return Outcome::value(json::write_string_array(suggested_roots()));
}

}  // namespace tavro::app
