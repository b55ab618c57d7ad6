// The update manifest: one JSON object that the update server gives.
//
//   {"version": "0.1.37", "notes": "...", "pub_date": "...",
//    "platforms": {"linux-x86_64": {"url": "...", "signature": "..."}}}
//
// A manifest for one platform may carry "url" and "signature" at its top
// level instead of "platforms"; when "platforms" is there it wins. "notes" may
// be left out (or null); "pub_date" is not read. The package's place and signature are
// read only for an offer that is newer than the running version, so an older
// manifest without our platform is not an error.
//
// Plain values and pure functions; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "updater/semver.h"

namespace tavro::updater {

// What a newer manifest offers this platform.
struct UpdateOffer {
  std::string version;    // as the server wrote it
  std::string notes;      // "" when none
  std::string url;        // the package
  std::string signature;  // base64 of its minisign signature file
};

// "linux-x86_64" or "linux-aarch64": the key this build looks for.
std::string_view platform_key();

// Nothing when the manifest's version does not come after `running`; the
// offer for `platform` when it does; an error text for a manifest that is
// not JSON, has no usable version, or offers nothing for the platform.
tavro::Result<std::optional<UpdateOffer>> read_manifest(std::string_view text, const Semver& running,
                                                        std::string_view platform);

}  // namespace tavro::updater
