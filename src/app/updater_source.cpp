/*
 * Keeps one process-wide registration for the update commands: a maker that builds a fresh updater
 * on each call, the program file it targets, and an install flag. All three live in one Source
 * behind one mutex; readers copy what they need under the lock and work outside it. A new
 * registration replaces all three, so a claim taken earlier keeps its old flag through its
 * shared_ptr while later claims start on a fresh one.
 */
#include "app/updater_source.h"

#include <cstdlib>
#include <mutex>

#include "base/no_destructor.h"
#include "updater/executable_install.h"

namespace tavro::app {
namespace {

struct Source {
  std::mutex mutex;
  UpdaterMaker maker;  // guarded by mutex
  std::filesystem::path program;  // guarded by mutex
  std::shared_ptr<std::atomic<bool>> installing = std::make_shared<std::atomic<bool>>(false);  // guarded by mutex
};

// Never destroyed: a command task may still ask for it while the process ends.
Source& source() {
  static NoDestructor<Source> kept;
  return *kept;
}

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

updater::UpdaterConfig updater_config(const shell::UpdaterSettings& settings, std::string running_version,
                                      bool automation, std::filesystem::path executable) {
  updater::UpdaterConfig config;
  // Only the first endpoint is used; with none the config keeps its own default.
  if (!settings.endpoints.empty()) config.endpoint = settings.endpoints.front();
  config.public_key = settings.public_key;
  config.running_version = std::move(running_version);
  config.executable = std::move(executable);
  if (automation) {
    // An empty variable counts as unset, so the value from the settings stays.
    if (std::string endpoint = env_text(kEndpointEnv); !endpoint.empty()) config.endpoint = endpoint;
    if (std::string key = env_text(kPublicKeyEnv); !key.empty()) config.public_key = key;
    config.allow_loopback_http = true;
  }
  return config;
}

void use_updater_settings(const shell::UpdaterSettings& settings, std::string running_version, bool automation) {
  auto own = updater::read_own_executable();
  // Without its own path the program can still check; installing then fails.
  use_updater_config(
      updater_config(settings, std::move(running_version), automation, own ? own.value() : std::filesystem::path()));
}

void use_updater_config(updater::UpdaterConfig config) {
  std::filesystem::path program = config.executable;
  set_updater_maker([config] { return updater::make_updater(config); }, std::move(program));
}

void set_updater_maker(UpdaterMaker maker, std::filesystem::path program) {
  std::lock_guard lock(source().mutex);
  source().maker = std::move(maker);
  source().program = std::move(program);
  // Claims made after this start on false even while an install under an older registration still
  // runs.
  source().installing = std::make_shared<std::atomic<bool>>(false);
}

std::filesystem::path program_to_update() {
  std::lock_guard lock(source().mutex);
  return source().program;
}

tavro::Result<std::unique_ptr<updater::Updater>> obtain_updater() {
  UpdaterMaker maker;
  {
    std::lock_guard lock(source().mutex);
    // The maker is copied and then called outside the lock, so a slow maker blocks neither
    // registration nor other callers.
    maker = source().maker;
  }
  if (!maker) return tavro::Error{"the updater is not set up"};
  return maker();
}

InstallClaim::InstallClaim() {
  {
    std::lock_guard lock(source().mutex);
    slot_ = source().installing;
  }
  // exchange returns the old value: false means this claim set the flag and owns it; true means
  // another claim already holds it.
  held_ = !slot_->exchange(true);
}

InstallClaim::~InstallClaim() {
  // Only the holder clears the flag, so a refused claim never releases another's install.
  if (held_) slot_->store(false);
}

}  // namespace tavro::app
