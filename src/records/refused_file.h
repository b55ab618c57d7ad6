// keep_refused_file: copies a data file that its reader refused to
// "<name>.bad" beside it, before any save can overwrite the original, so a
// damaged settings or progress file never silently loses what it held.
// Failures are dropped.
#pragma once

#include <filesystem>

namespace tavro::records {

// The copy's path: `file` with ".bad" appended to its name.
std::filesystem::path refused_copy_path(const std::filesystem::path& file);
void keep_refused_file(const std::filesystem::path& file);

}  // namespace tavro::records
