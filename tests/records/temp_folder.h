// TempFolder: a fresh folder under the system's temp folder, removed with
// everything in it when the object dies. One per test.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace tavro::records {

class TempFolder {
 public:
  // Builds a folder name from the running test's name, or "t" outside any test, plus a
  // random_device number, so that tests and runs running at the same time get different folders;
  // create_directories throws if the folder cannot be made.
  TempFolder() {
    std::random_device rd;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "tavro-" + std::string(test ? test->name() : "t") + "-" + std::to_string(rd());
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(path_);
  }
  // Uses only the error_code overloads, so a failed step is skipped and the destructor never
  // throws.
  ~TempFolder() {
    std::error_code ec;
    // Tests may leave read-only folders behind; open them up before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
    // The loop covers only the entries below the root, so the root gets owner read, write and
    // execute here too before remove_all.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  // Copying is deleted because two copies would both remove the same folder.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Truncates any existing file; binary mode keeps the bytes exactly as given, with no newline
// translation.
inline void write_file(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads the whole file as raw bytes.
inline std::string file_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tavro::records
