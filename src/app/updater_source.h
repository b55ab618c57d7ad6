#pragma once
// Where the update commands get their updater: every call obtains a fresh
// one. The program registers the application context's updater settings at
// start, with the program file the updates are for; tests may put their own
// maker in its place. Where that file lives is asked before an updater is
// made, since a program from the system's packages takes no update whatever
// its update settings.
//
// In automation mode (a test or WebDriver run) TAVRO_UPDATE_ENDPOINT and
// TAVRO_UPDATE_PUBKEY, when set and not empty, replace the endpoint and the
// public key, and plain http is allowed to loopback addresses, so that a
// run can point the updater at a local server of its own; otherwise both
// variables are never read and the built-in settings hold.
//
// Thread rules: register before commands are served; `obtain_updater` may be
// called from any thread.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "base/status.h"
#include "shell/app_context.h"
#include "updater/updater.h"

namespace tavro::app {

inline constexpr char kEndpointEnv[] = "TAVRO_UPDATE_ENDPOINT";
inline constexpr char kPublicKeyEnv[] = "TAVRO_UPDATE_PUBKEY";

using UpdaterMaker = std::function<tavro::Result<std::unique_ptr<updater::Updater>>()>;

// The real updater's settings: the context's, with the automation overrides.
updater::UpdaterConfig updater_config(const shell::UpdaterSettings& settings, std::string running_version,
                                      bool automation, std::filesystem::path executable);

// Called once at start: also takes the running program's path now, before
// an update can replace the file.
void use_updater_settings(const shell::UpdaterSettings& settings, std::string running_version, bool automation);

// The real updater made from `config`, for `config.executable`.
void use_updater_config(updater::UpdaterConfig config);

void set_updater_maker(UpdaterMaker maker, std::filesystem::path program = {});

// The program file the registered updater is for; empty when unknown.
std::filesystem::path program_to_update();

// A failure when nothing was registered or the settings are unusable.
tavro::Result<std::unique_ptr<updater::Updater>> obtain_updater();

// The right to install: one at a time per registered source. Held from the
// start of an install until the claim goes; a successful install restarts
// the program with it still held. A new registration starts a fresh slot.
class InstallClaim {
 public:
  InstallClaim();
  ~InstallClaim();
  InstallClaim(const InstallClaim&) = delete;
  InstallClaim& operator=(const InstallClaim&) = delete;
  bool held() const { return held_; }

 private:
  std::shared_ptr<std::atomic<bool>> slot_;
  bool held_;
};

}  // namespace tavro::app
