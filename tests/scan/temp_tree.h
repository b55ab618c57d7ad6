// TempTree: a temporary folder for one scan test, with short calls to lay
// out the files and folders a library holds. The folder and its removal
// come from the shared TempFolder.
// Threads: made and destroyed on one thread; const calls from any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "fixtures/temp_folder.h"

namespace tavro::scan::testing {

class TempTree {
 public:
  const std::filesystem::path& root() const { return folder_.path(); }
  // root() / rel, as a path and as text.
  std::filesystem::path path(std::string_view rel) const { return folder_ / rel; }
  std::string text(std::string_view rel) const { return path(rel).string(); }

  // Writes `bytes` to root()/rel, making the folders on the way.
  std::filesystem::path file(std::string_view rel, std::string_view bytes = "x") const {
    return folder_.write(rel, bytes);
  }
  // A file of `size` bytes.
  std::filesystem::path sized(std::string_view rel, std::size_t size) const {
    return file(rel, std::string(size, 'a'));
  }
  std::filesystem::path folder(std::string_view rel) const {
    const std::filesystem::path p = path(rel);
    std::filesystem::create_directories(p);
    return p;
  }

 private:
  fixtures::TempFolder folder_;
};

}  // namespace tavro::scan::testing
