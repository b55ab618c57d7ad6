// The walk of one library root: every folder that holds audio files, with
// its audio files and the other files the scanner uses (pictures, cue
// sheets, position files), plus the two searches over those other files.
//
// Pure functions over the file system; no shared state, so any thread may
// call them. Records own their paths.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "text/cue_sheet.h"
#include "scan/file_system.h"

namespace tavro::scan {

struct FolderScan {
  std::filesystem::path dir;                 // root as given, joined with each folder name
  std::vector<std::filesystem::path> audio;  // listing order
  std::vector<std::filesystem::path> other;  // pictures, cue sheets, position files
  // In step with `audio` when the listing gave each file's metadata (it saves
  // a second lookup per file); otherwise empty.
  std::vector<std::optional<FileMeta>> audio_meta;
};

// Folders deeper than this below a root are not read; it also bounds loops.
inline constexpr unsigned kMaxWalkDepth = 8;

// Cue sheets larger than this are not read at all.
inline constexpr std::size_t kMaxCueSheetBytes = 1 << 20;

// Appends a record for `dir` (when it holds audio) and then for its
// sub-folders in natural name order. Never fails: what can't be listed is
// left out.
void walk_folder(const std::filesystem::path& dir, unsigned depth, std::vector<FolderScan>& out,
                 const FileSystem& fs = real_file_system());

// The parsed cue sheets among `paths`, in order; unreadable ones are left out.
std::vector<text::CueSheet> find_cue_sheets(const std::vector<std::filesystem::path>& paths,
                                      const FileSystem& fs = real_file_system());

// The full paths, as text, of the "position.sabp.dat" files among `paths`.
std::vector<std::string> find_sabp_files(const std::vector<std::filesystem::path>& paths);

}  // namespace tavro::scan
