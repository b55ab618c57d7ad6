// data_folder: where the program keeps its data files:
// $XDG_DATA_HOME/<identifier> (base/product.h), with ~/.local/share in place of an unset,
// empty or relative XDG_DATA_HOME, and "." when no home can be found. A
// relative HOME is refused: it would put the data, the PC link's credential
// among them, into whatever folder the program was started in.
// Reads the environment; call it once at start, before threads begin.
#pragma once

#include <filesystem>

#include "base/product.h"
#include "base/status.h"

namespace tavro::records {

inline constexpr char kLibraryFile[] = "library.json";
inline constexpr char kKnownFile[] = "known.json";

Result<std::filesystem::path> data_folder();
// The same rule over given values (nullptr for unset), for tests.
Result<std::filesystem::path> data_folder_from(const char* xdg_data_home, const char* home);
// data_folder(), or, when it is refused, the reason on standard error and
// the end of the process with status 1: nothing can be kept anywhere.
std::filesystem::path data_folder_or_exit();

// Creates the folder with its parents. A folder made here is for its owner
// alone (0700), since it will hold the PC link's credential; one that
// already exists keeps its rights.
void create_data_folder(const std::filesystem::path& folder);

}  // namespace tavro::records
