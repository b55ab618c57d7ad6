/*
 * Walks a folder tree depth first, recording each folder that holds audio before any of its
 * subfolders, and picks cue sheets and position files out of a list of paths. Each recorded
 * FolderScan holds its audio paths with their listing metadata kept in step, plus the pictures,
 * cue sheets and position files beside them.
 */
#include "scan/folder_walk.h"

#include <algorithm>
#include <string_view>

#include "base/file_kinds.h"
#include "media/audio_file.h"
#include "scan/folder_path.h"
#include "text/windows_path.h"
#include "text/natural_order.h"
#include "text/ascii_case.h"
#include "text/unicode.h"

namespace tavro::scan {
namespace {

namespace fs = std::filesystem;

bool is_position_file_name(std::string_view name) {
  return text::ascii_iequal(name, "position.sabp.dat");
}

bool is_skipped_folder(std::string_view name) {
  return name.starts_with('.') || text::ascii_iequal(name, "System Volume Information") ||
         text::ascii_iequal(name, "$recycle.bin") || name == "__MACOSX";
}

}  // namespace

void walk_folder(const fs::path& dir, unsigned depth, std::vector<FolderScan>& out,
                 const FileSystem& fs) {
  // Deeper folders are skipped, and their subtrees with them.
  if (depth > kMaxWalkDepth) return;
  auto entries = fs.list_folder(dir);
  if (!entries) return;

  bool no_media = false;
  FolderScan scan{dir, {}, {}, {}};
  std::vector<fs::path> subfolders;
  for (DirEntry& entry : *entries) {
    const std::string& native = entry.path.native();
    const std::string_view name = std::string_view(native).substr(native.rfind('/') + 1);
    // A link to a folder is not is_dir, so it is never descended and is sorted by extension like a
    // file.
    if (entry.is_dir) {
      if (!is_skipped_folder(name)) subfolders.push_back(std::move(entry.path));
      continue;
    }
    if (text::ascii_iequal(name, ".nomedia")) {
      no_media = true;
      continue;
    }
    // Comes after the ".nomedia" test, which this would otherwise swallow.
    if (name.starts_with('.')) continue;
    const FileRole role = file_role(media::lower_extension(entry.path));
    if (role == FileRole::kAudio) {
      scan.audio_meta.push_back(entry.meta);
      scan.audio.push_back(std::move(entry.path));
    } else if (role == FileRole::kPicture || role == FileRole::kCueSheet || is_position_file_name(name)) {
      scan.other.push_back(std::move(entry.path));
    }
  }
  // A ".nomedia" marker hides the whole subtree, so nothing below is read.
  if (no_media) return;
  // A folder without audio is left out of `out`, but its subfolders are still walked.
  if (!scan.audio.empty()) out.push_back(std::move(scan));

  // Sorted so the order of `out` does not depend on listing order.
  text::stable_sort_by_name(subfolders);
  for (const fs::path& sub : subfolders) walk_folder(sub, depth + 1, out, fs);
}

std::vector<text::CueSheet> find_cue_sheets(const std::vector<fs::path>& paths, const FileSystem& fs) {
  std::vector<text::CueSheet> sheets;
  for (const fs::path& path : paths) {
    if (file_role(media::lower_extension(path)) != FileRole::kCueSheet) continue;
    // An unreadable sheet, or one over kMaxCueSheetBytes, is skipped.
    auto bytes = fs.read_small_file(path, kMaxCueSheetBytes);
    if (!bytes) continue;
    sheets.push_back(text::parse_cue(text::to_valid_utf8(*bytes)));
  }
  return sheets;
}

std::vector<std::string> find_sabp_files(const std::vector<fs::path>& paths) {
  std::vector<std::string> found;
  for (const fs::path& path : paths) {
    if (is_position_file_name(path.filename().native())) found.push_back(text::path_text(path));
  }
  return found;
}

}  // namespace tavro::scan
