#pragma once
// What the build embeds into the executable: the web files (Brotli streams
// with their keys) and the window icon's PNG pictures, one per size (those of
// icons/icon.ico, 16 to 256 pixels: one large picture alone is too big for
// the X11 icon property, and small ones are better drawn than scaled down).
// The definitions are generated at build time by tools/embed_assets and
// linked into each executable, so a test executable can carry its own page.
// Constant data, valid for the life of the process; safe from any thread.

#include <cstdint>
#include <span>

#include "shell/asset_set.h"

namespace tavro::app {

shell::AssetSet embedded_web_files();
std::span<const std::span<const std::uint8_t>> window_icon_pngs();

}  // namespace tavro::app
