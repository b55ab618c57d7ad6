#pragma once
// The `list_dirs` command: the sub-folders of one folder, each with how many
// audio files and folders lie directly inside it, sorted in natural order of
// their names, so a caller can walk down a folder tree. Hidden entries (a
// leading ".") and "Android" are not listed; each sub-folder's count looks at
// no more than kMaxCountedEntries entries and never below it.
// Thread rules: touches no shared state; any number of calls may run at once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/dispatcher.h"
#include "base/status.h"

namespace tavro::app {

inline constexpr std::size_t kMaxCountedEntries = 5000;
// The system's text for a folder that is not there (ENOENT), which a
// listing of a missing folder is rejected with; a path holding a NUL gets
// it too.
inline constexpr char kNoSuchFolder[] = "No such file or directory";

struct FolderEntry {
  std::string path;
  std::string name;
  std::uint64_t audio = 0;
  std::uint64_t dirs = 0;
  bool operator==(const FolderEntry&) const = default;
};

// `path` is used exactly as given; fails with the system's text when `path`
// itself cannot be listed.
Result<std::vector<FolderEntry>> list_dirs(std::string_view path);
std::string write_folder_entries(const std::vector<FolderEntry>& entries);

Outcome list_dirs_command(const CommandEnv& env, const Args& args);

}  // namespace tavro::app
