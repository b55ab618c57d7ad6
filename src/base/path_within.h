// path_within: the containment rule for real paths (std::filesystem::path,
// bytes as the system gives them). The rule for stored path texts, which
// follow the Windows rules, is text::path_starts_with.
// Pure; safe from any thread.
#pragma once

#include <filesystem>

namespace tavro {

// True when `path` is `folder` or lies inside it, compared name by name: a
// folder covers a path only when the path continues after it with a
// separator, so "/lib" holds "/lib/a" and "/lib" but not "/library".
// Repeated and trailing separators and "." names do not count; an absolute
// path never lies in a relative folder, nor the other way round.
bool path_within(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace tavro
