// Shared pieces of the library tests: a temporary data folder with a fresh
// LibraryState over it, file helpers, and position files of the other
// player built as Java serialization streams.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/library_state.h"
#include "records/book.h"

namespace tavro::library::testing {

// A folder under the system temp folder, removed with its content at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string text(std::string_view rel) const { return (path_ / rel).string(); }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& file, std::string_view bytes);
void write_file(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
// The whole file, or "<missing>".
std::string read_file(const std::filesystem::path& file);

// A state as load_library_state gives it for an empty data folder.
std::shared_ptr<LibraryState> empty_state(const std::filesystem::path& data_folder);

// One stored place of the other player, as its "BookData" object holds it.
struct ForeignPlace {
  std::string file_name = "b.mp3";
  std::int64_t position = 100;        // whole seconds into the file
  float speed = 1.25f;
  std::string state = "started";      // "finished" marks the book done
  std::int64_t last_played = 0;       // ms since 1970; 0 leaves the Date out
};
std::vector<std::uint8_t> position_file_bytes(const ForeignPlace& p);

// A book in `dir` with files a.mp3 and b.mp3 (600 s each), and, when
// `sabp_file` is not empty, that position file listed in `sabp`.
records::Book two_file_book(const std::string& dir, const std::string& sabp_file = {});

}  // namespace tavro::library::testing
