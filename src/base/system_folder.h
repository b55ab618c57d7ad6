// Whether a path lies in one of the kernel's own trees: /proc, /sys and /dev.
// Their entries are views of processes, the kernel and devices rather than
// data (/proc/self/mem even passes for a regular file), so none of them is
// ever a library folder or a file handed to the page.
//
// Pure functions on path text; no file is looked at. Safe from any thread.
#pragma once

#include <filesystem>

namespace tavro {

// True when `path`, made lexically normal, is /proc, /sys or /dev or lies
// inside one of them. Relative paths are never inside.
bool in_system_folder(const std::filesystem::path& path);

}  // namespace tavro
