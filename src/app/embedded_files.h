#pragma once
// What the build embeds into the executable: the web files (Brotli streams
// with their keys) and the window icon PNG. The definitions are generated at
// build time by tools/embed_assets and linked into each executable, so a test
// executable can carry its own page.
// Constant data, valid for the life of the process; safe from any thread.

#include <cstdint>
#include <span>

#include "shell/asset_set.h"

namespace tavro::app {

shell::AssetSet embedded_web_files();
std::span<const std::uint8_t> window_icon_png();

}  // namespace tavro::app
