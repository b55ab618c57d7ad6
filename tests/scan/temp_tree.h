// A temporary folder for one test, removed with everything in it when the
// object goes, and small helpers to lay out files inside it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavro::scan::testing {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // root() / rel, as a path and as text.
  std::filesystem::path path(std::string_view rel) const;
  std::string text(std::string_view rel) const;

  // Writes `bytes` to root()/rel, making the folders on the way.
  std::filesystem::path file(std::string_view rel, std::string_view bytes = "x") const;
  // A file of `size` bytes.
  std::filesystem::path sized(std::string_view rel, std::size_t size) const;
  std::filesystem::path folder(std::string_view rel) const;

 private:
  std::filesystem::path root_;
};

}  // namespace tavro::scan::testing
