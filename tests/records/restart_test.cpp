// The library's own files have no read cap below what can be written, so
// whatever the program stores in them, however large, the next start reads
// back. (What fills them is bounded elsewhere: by the scan, and by the
// places and folders the page hands over.)

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/temp_folder.h"
#include "records/book.h"
#include "records/known.h"
#include "records/settings.h"

namespace tavro::records {
namespace {

using fixtures::TempFolder;

// Larger than the largest file the PC client reads (its book list, 64 MiB).
const std::string& large_text() {
  static const std::string text((std::size_t{64} << 20) + 1, 'x');
  return text;
}

TEST(Restart, LargeLibraryFilesReadBack) {
  TempFolder dir;
  Book book;
  book.id = "/m/b";
  book.title = large_text();
  book.files.push_back(BFile{"/m/b/01.mp3", "01.mp3", 1.5, 10, 0.0});
  ASSERT_TRUE(store_library(dir.path(), {book}).ok());
  EXPECT_EQ(load_library(dir.path()), std::vector<Book>{book});

  Known known;
  known.title = large_text();
  known.v = 2;
  const KnownMap map{{"/m/b/01.mp3", known}};
  ASSERT_TRUE(store_known(dir.path(), map).ok());
  EXPECT_EQ(load_known(dir.path()), map);

  Settings settings;
  settings.roots = {"/m"};
  settings.sabp_done = {large_text()};
  ASSERT_TRUE(store_settings(dir.path(), settings).ok());
  EXPECT_EQ(load_settings(dir.path()), settings);
}

}  // namespace
}  // namespace tavro::records
