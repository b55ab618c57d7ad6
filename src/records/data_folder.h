// data_folder: where the program keeps its data files:
// $XDG_DATA_HOME/<identifier> (base/product.h), with ~/.local/share in place of an unset,
// empty or relative XDG_DATA_HOME, and "." when no home can be found.
// Reads the environment; call it once at start, before threads begin.
#pragma once

#include <filesystem>

#include "base/product.h"

namespace tavro::records {

inline constexpr char kLibraryFile[] = "library.json";
inline constexpr char kKnownFile[] = "known.json";

std::filesystem::path data_folder();
// The same rule over given values (nullptr for unset), for tests.
std::filesystem::path data_folder_from(const char* xdg_data_home, const char* home);

// Creates the folder with its parents. A folder made here is for its owner
// alone (0700), since it will hold the PC link's credential; one that
// already exists keeps its rights.
void create_data_folder(const std::filesystem::path& folder);

}  // namespace tavro::records
