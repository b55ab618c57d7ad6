// keep_refused_file: keeps the content of a data file that its reader refused
// in a copy beside it ("<name>.bad"), before any save can overwrite the
// original, so a damaged settings or progress file never silently loses what
// it held. A kept copy is never overwritten: it may be the only copy of the
// person's data. Failures are dropped.
// Stateless; safe from any thread.
#pragma once

#include <filesystem>
#include <string_view>

namespace tavro::records {

// Copies kept per file at most; a refusal beyond them keeps nothing.
inline constexpr unsigned kMaxRefusedCopies = 20;

// The name of copy `n`: `file` with ".bad" appended, then ".bad.1", ".bad.2", ...
std::filesystem::path refused_copy_path(const std::filesystem::path& file, unsigned n = 0);

// Writes `bytes` (what `file` held when it was refused) to the first free
// copy name, unless a copy already holds exactly these bytes. Copies are
// made for their owner alone. The copy that holds the bytes, or an empty
// path when none could be kept.
std::filesystem::path keep_refused_file(const std::filesystem::path& file, std::string_view bytes);
// The same with the file's whole content, read first; nothing is kept when
// it cannot be read.
void keep_refused_file(const std::filesystem::path& file);
// The file itself moved to the first free copy name, never read: for a file
// too large to read. It is then no longer at its own name; nothing moves
// when no copy name is free or the move fails. The copy, or an empty path.
std::filesystem::path move_refused_file(const std::filesystem::path& file);

}  // namespace tavro::records
