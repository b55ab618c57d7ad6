/*
 * Checks that read_file_bytes returns contents only for regular files no larger than the cap,
 * following links. It refuses folders, FIFOs, devices, missing names and anything over the cap
 * with an empty optional.
 */
#include "base/file_bytes.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/temp_folder.h"

namespace tavro {
namespace {

using fixtures::TempFolder;

TEST(FileBytes, ReadsOnlySmallRegularFiles) {
  TempFolder dir;
  constexpr std::size_t kCap = 64;
  dir.write("small", std::vector<std::uint8_t>{1, 2, 3});
  dir.write("empty", std::vector<std::uint8_t>{});
  // kCap bytes are taken and kCap + 1 refused, so the cap is inclusive.
  dir.write("at-cap", std::vector<std::uint8_t>(kCap, 7));
  dir.write("over-cap", std::vector<std::uint8_t>(kCap + 1, 7));
  std::filesystem::create_directory(dir.path() / "folder");
  // Opening a FIFO for reading with no writer blocks, so this row shows the call refuses it
  // instead of waiting.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir.path() / "small", dir.path() / "link");
  // A link is judged by what it points to: a link to a file reads like the file, and a link to a
  // FIFO is refused.
  std::filesystem::create_symlink(dir.path() / "fifo", dir.path() / "link-to-fifo");

  const struct {
    std::string name;
    std::string file;
    std::optional<std::size_t> size;  // none: refused
  } rows[] = {
      {"small file", "small", 3},
      {"empty file", "empty", 0},
      {"exactly the cap", "at-cap", kCap},
      {"one byte over the cap", "over-cap", std::nullopt},
      {"folder", "folder", std::nullopt},
      {"FIFO is never waited on", "fifo", std::nullopt},
      {"link to a file", "link", 3},
      {"link to a FIFO", "link-to-fifo", std::nullopt},
      {"missing", "missing", std::nullopt},
      {"character device", "/dev/zero", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto got = read_file_bytes(dir.path() / row.file, kCap);
    ASSERT_EQ(got.has_value(), row.size.has_value());
    if (got) {
      EXPECT_EQ(got->size(), *row.size);
    }
  }
  EXPECT_EQ(*read_file_bytes(dir.path() / "small", kCap), std::string("\x01\x02\x03"));
}

}  // namespace
}  // namespace tavro
