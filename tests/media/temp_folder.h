// A temporary folder per test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <random>
#include <span>
#include <string>

#include "fixtures/bytes.h"

namespace tavro::media::testing {

class TempFolder {
 public:
  TempFolder() {
    std::random_device rd;
    // Two random_device draws form the name so concurrent runs rarely share a folder;
    // create_directories without an error_code throws if the folder cannot be made.
    path_ = std::filesystem::temp_directory_path() / ("tavro-media-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  // The error_code overload keeps the destructor from throwing, even when the folder is already
  // gone.
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Returns the full path so a test can hand it straight to a reader.
  std::filesystem::path write(const std::string& name, std::span<const std::byte> bytes) const {
    const auto file = path_ / name;
    fixtures::write_file(file.string(), bytes);
    return file;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace tavro::media::testing
