#include "app/update_commands.h"

#include "app/updater_source.h"
#include "json/writer.h"
#include "shell/task_pool.h"
#include "text/unicode.h"

namespace tavro::app {
namespace {

std::string update_info_json(const updater::UpdateOffer& offer) {
  std::string out = "{\"version\":";
  json::append_string(out, text::to_valid_utf8(offer.version));
  out += ",\"notes\":";
  json::append_string(out, text::to_valid_utf8(offer.notes));
  out += '}';
  return out;
}

// Obtains an updater and checks on the blocking pool. Where the program
// lives is asked first, before the updater and its settings: a program whose
// updates come with the system's packages is refused either way, and for an
// install so is one that cannot be replaced, so an update it would only
// refuse is never offered.
tavro::Result<std::optional<updater::UpdateOffer>> check_for_update(std::unique_ptr<updater::Updater>& out,
                                                                    bool to_install) {
  const std::filesystem::path program = program_to_update();
  if (tavro::Status allowed = to_install ? updater::can_install(program) : updater::can_offer(program); !allowed) {
    return tavro::Error{allowed.message()};
  }
  auto made = obtain_updater();
  if (!made) return made.error();
  out = std::move(*made);
  updater::Updater* u = out.get();
  auto checked = shell::run_blocking([u] { return u->check(); });
  if (!checked) return tavro::Error{"the update check stopped unexpectedly"};
  return std::move(*checked);
}

}  // namespace

Outcome check_update_command(const CommandEnv&, const Args&) {
  std::unique_ptr<updater::Updater> updater;
  auto offer = check_for_update(updater, false);
  if (!offer) return Outcome::error(offer.error().message);
  if (!offer->has_value()) return Outcome::null();
  return Outcome::value(update_info_json(**offer));
}

Outcome install_update_command(const CommandEnv& env, const Args&) {
  InstallClaim claim;
  if (!claim.held()) return Outcome::error(kInstallRunning);
  std::unique_ptr<updater::Updater> updater;
  auto offer = check_for_update(updater, true);
  if (!offer) return Outcome::error(offer.error().message);
  if (!offer->has_value()) return Outcome::error(kNoUpdate);
  updater::Updater* u = updater.get();
  const updater::UpdateOffer& wanted = **offer;
  auto installed = shell::run_blocking([u, &wanted] { return u->download_and_install(wanted); });
  if (!installed) return Outcome::error("the update install stopped unexpectedly");
  if (!*installed) return Outcome::error(installed->error().message);
  // No reply: the program is replaced by the new one while the call waits.
  env.shell->restart(installed->value());
}

}  // namespace tavro::app
