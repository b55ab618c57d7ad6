// The manual page's words against the program's own tables: every kind of
// file that makes a book is named, by its extension, and a file the library
// never takes into a book is not offered as one.

#include <cctype>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/file_bytes.h"
#include "base/file_kinds.h"

namespace tavro::app {
namespace {

// Whether the page names ".<ext>" as a word of its own.
bool names_extension(const std::string& page, std::string_view ext) {
  const std::string word = "." + std::string(ext);
  for (std::size_t at = page.find(word); at != std::string::npos; at = page.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if (end == page.size() || !std::isalnum(static_cast<unsigned char>(page[end]))) return true;
  }
  return false;
}

TEST(ManualPage, NamesEveryKindOfFileThatMakesABook) {
  std::optional<std::string> page = read_file_bytes(TAVRO_MANUAL_PAGE);
  ASSERT_TRUE(page.has_value());
  for (const FileKind& kind : kFileKinds) {
    // Audio the tag readers know that never makes a book (a video's .mp4).
    const bool read_not_listed = kind.role != FileRole::kAudio && kind.tags != TagReader::kNone;
    if (kind.role == FileRole::kAudio) {
      EXPECT_TRUE(names_extension(*page, kind.ext)) << "." << kind.ext << " makes a book";
    } else if (read_not_listed) {
      EXPECT_FALSE(names_extension(*page, kind.ext)) << "." << kind.ext << " makes no book";
    }
  }
}

}  // namespace
}  // namespace tavro::app
