#pragma once
// Which local files the loopback file server may hand out: regular files whose
// canonical path lies inside one of the allowed folders. A folder covers a path
// only when the path equals it or continues after it with a separator, so
// "/a/Audio" never covers "/a/Audiobooks". Symbolic links are resolved first,
// so a link cannot lead out of an allowed folder.
// Thread rules: FileScope is internally locked; any thread may use it.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "base/path_within.h"

namespace tavro::shell {

class FileScope {
 public:
  // Folders that cannot be resolved now are kept as given and resolved again
  // on each request, so a library folder that appears later is honoured.
  void set_folders(std::vector<std::filesystem::path> folders);
  void add_folder(std::filesystem::path folder);

  // The canonical file for an absolute path, or nothing when it is not allowed.
  std::optional<std::filesystem::path> resolve(std::string_view absolute_path) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> folders_;  // guarded by mutex_
};

}  // namespace tavro::shell
