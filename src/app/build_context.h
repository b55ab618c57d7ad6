#pragma once
// The application context: identity (base/product.h), window "main", the embedded web files,
// the page grant, the updater settings and the packaging icons. Built once at
// start on a thread of its own with an 8 MiB stack.
// Thread rules: the result is read-only and may be shared freely.

#include <functional>
#include <optional>
#include <string_view>

#include "base/product.h"
#include "shell/app_context.h"

namespace tavro::app {

inline constexpr std::size_t kContextStack = 8 * 1024 * 1024;
// Throws guard::Panic when a constant does not parse.
shell::AppContext build_context(shell::AssetSet assets);

// "1.2.3" with plain decimal parts and nothing else; nothing otherwise.
std::optional<shell::SemanticVersion> parse_version(std::string_view text);

// Runs `build` on a new thread with an 8 MiB stack and waits for it. Ends the
// process when the thread cannot be made, or with exit code 101 when `build`
// fails (one line on stderr first).
shell::AppContext build_on_context_thread(const std::function<shell::AppContext()>& build);

}  // namespace tavro::app
