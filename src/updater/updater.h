// The updater service: asks the update server whether a newer version is
// offered, and fetches, verifies and installs it over the running program.
//
// `Updater` is the small interface the update commands use (tests give them
// a fake); `make_updater` builds the real one from its settings. A real
// updater checks its settings when it is made: an endpoint must be given,
// the public key must be a minisign public key and the running version a
// semantic version, or making it fails with the reason.
//
// `can_install` says before anything is fetched whether an offer could be
// put in place of the program at a path: not when the program's file is
// unknown, its folder is not writable, or the system's package manager
// installed it (its updates come with the system's packages). `can_offer` is
// the last test alone: a program whose updates come with the system's
// packages is offered none, with the same text, while one whose folder is
// only unwritable today may be offered an update that its owner can install.
// Both ask only where the program lives, so they come before any updater is
// made. The real updater's order in
// `download_and_install`: `can_install`, and the offer's signature readable,
// before anything is fetched; then the package is fetched whole into memory (capped), its
// signature checked against the configured key, and only then written over
// the program. A failure at any step leaves the program file as it was.
//
// Thread rules: the methods block on the network and the disk; call them on
// the blocking pool. One updater serves one command call; several updaters
// may run at once (the commands keep two installs apart).
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "updater/manifest.h"

namespace tavro::updater {

inline constexpr std::size_t kMaxManifestBytes = 1 << 20;
inline constexpr std::size_t kMaxPackageBytes = std::size_t{256} << 20;

struct UpdaterConfig {
  // May hold "{{current_version}}", "{{target}}", "{{arch}}", "{{bundle_type}}".
  std::string endpoint;
  std::string public_key;  // base64 of a minisign public-key file
  std::string running_version;
  std::filesystem::path executable;  // the file to replace, read at start; empty: unknown
  bool allow_loopback_http = false;  // for a local test server only
  std::size_t max_manifest_bytes = kMaxManifestBytes;
  std::size_t max_package_bytes = kMaxPackageBytes;
  std::chrono::milliseconds connect_timeout{15000};
  std::chrono::seconds low_speed_time{30};
};

class Updater {
 public:
  virtual ~Updater() = default;

  // Nothing when the server offers nothing newer than the running version.
  virtual tavro::Result<std::optional<UpdateOffer>> check() = 0;

  // Fetches, verifies and installs the offer; gives the program file to
  // start in place of this process.
  virtual tavro::Result<std::filesystem::path> download_and_install(const UpdateOffer& offer) = 0;
};

tavro::Result<std::unique_ptr<Updater>> make_updater(UpdaterConfig config);

// Ok when an offer could be installed over the program at `executable`; the
// refusal's text otherwise. Touches no network.
tavro::Status can_install(const std::filesystem::path& executable);

// Ok unless the updates of the program at `executable` come another way (the
// system's packages); the refusal's text then. Touches no network.
tavro::Status can_offer(const std::filesystem::path& executable);

// The endpoint with its placeholders filled for this build and `version`.
std::string fill_endpoint(std::string_view endpoint, std::string_view version);

}  // namespace tavro::updater
