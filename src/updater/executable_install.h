// Putting a new program file in place of the running one.
//
// The running program's path is read from /proc/self/exe once, at start:
// after the replace that link names a deleted file. The new file is written
// to a temporary file of its own beside the target (a unique name per
// install, so two installs never share one), synced, made 0755 and renamed
// over the target; the folder is synced after. A folder the program may not
// write to (an install under /usr for a normal user) is refused before
// anything is written, with a text that names it. So is a program that the
// system's package manager put in place (under /usr, outside /usr/local),
// whatever the rights: its updates come with the system's packages, and a
// file written over it would be the package manager's to undo. Any later
// failure removes the temporary file and leaves the old program as it was.
// An install first removes the temporary files that earlier installs, killed
// part way, left beside the target, and so does the program's start
// (remove_update_leftovers); a file in use by a running install, of this
// process or another, is locked from its making to its rename, and kept.
//
// Thread rules: blocking file work; safe from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/status.h"

namespace tavro::updater {

tavro::Result<std::filesystem::path> read_own_executable();

// The refusal for a program that came with the system's packages.
std::string system_package_refusal();

// True for a path under /usr outside /usr/local, where only the package
// manager installs programs.
bool installed_by_system(const std::filesystem::path& target);

// Ok when a new file can be made beside `target` and the program is not the
// package manager's; the refusal text otherwise.
tavro::Status check_install_folder(const std::filesystem::path& target);

tavro::Status install_executable(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

// Removes the temporary files beside `target` ("." + its name + ".update-"
// and six characters) whose lock can be taken: installs that were killed
// left them. Nothing for an empty target.
void remove_update_leftovers(const std::filesystem::path& target);

}  // namespace tavro::updater
