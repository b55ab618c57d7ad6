// storage_places over a storage root built here, and what reveal asks for.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/reveal.h"
#include "app/storage_places.h"
#include "fixtures/temp_folder.h"

namespace tavro::app {
namespace {

namespace fs = std::filesystem;

// Each row rebuilds the tree under the root and compares the whole JSON reply, so order, escaping
// and every skipped entry count.
TEST(StoragePlaces, CardsUnderTheRoot) {
  fixtures::TempFolder folder;
  const fs::path root = folder / "storage";
  // This phone entry leads every expected reply, even when the root does not exist.
  const std::string phone = R"j({"path":"/storage/emulated/0","name":"Phone"})j";
  struct Row {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string reply;
  };
  const Row rows[] = {
      {"no root", [](const fs::path&) {}, "[" + phone + "]"},
      {"empty root", [](const fs::path& r) { fs::create_directories(r); }, "[" + phone + "]"},
      {"skipped names and one card",
       [](const fs::path& r) {
         // Only "1A2B-3C4D" is expected in the reply: "self", "emulated" and the dot-named folder
         // are made but never listed.
         for (const char* d : {"self", "emulated", ".hidden", "1A2B-3C4D"}) fs::create_directories(r / d);
       },
       "[" + phone + R"j(,{"path":")j" + root.string() + R"j(/1A2B-3C4D","name":"SD card (1A2B-3C4D)"}])j"},
      {"file named like a card",
       [](const fs::path& r) {
         fixtures::write_file(r / "9F00-0000", "x");
       },
       "[" + phone + "]"},
      {"link to a folder counts, broken link does not",
       [](const fs::path& r) {
         // Makes the root by way of a child that is removed at the end, so only the two links stay
         // under it.
         fs::create_directories(r / "real" / "..");
         fs::create_directories(r.parent_path() / (r.filename().string() + "-target"));
         // The target sits beside the root, so the listed path is the link's own path under the
         // root, not the target's.
         fs::create_directory_symlink(r.parent_path() / (r.filename().string() + "-target"), r / "CARD");
         fs::create_symlink(r / "missing", r / "GONE");
         fs::remove_all(r / "real");
       },
       "[" + phone + R"j(,{"path":")j" + root.string() + R"j(/CARD","name":"SD card (CARD)"}])j"},
      {"name quoted in JSON",
       [](const fs::path& r) { fs::create_directories(r / "a\"b"); },
       "[" + phone + R"j(,{"path":")j" + root.string() + R"j(/a\"b","name":"SD card (a\"b)"}])j"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The "-target" sibling lies outside the root, so it is cleared on its own, or the next row
    // would reuse the link target.
    fs::remove_all(root);
    fs::remove_all(root.parent_path() / (root.filename().string() + "-target"));
    row.make(root);
    EXPECT_EQ(storage_places_json(root), row.reply);
  }
}

TEST(Reveal, RequestIsAnArgvNeverAShellLine) {
  struct Row {
    const char* name;
    const char* path;
    std::string uri;
    std::vector<std::string> argv;
  };
  // For a bare or empty path the uri is empty and the folder is "."; a relative folder that starts
  // with a dash gets "./" so xdg-open cannot read it as an option.
  const Row rows[] = {
      {"file", "/home/u/Books/a.mp3", "file:///home/u/Books/a.mp3", {"xdg-open", "/home/u/Books"}},
      {"blanks stay one argument", "/home/u/My Books/part 1.mp3", "file:///home/u/My%20Books/part%201.mp3",
       {"xdg-open", "/home/u/My Books"}},
      {"shell characters stay literal", "/tmp/a;rm -rf ~/$(x)`y`.mp3",
       "file:///tmp/a%3Brm%20-rf%20~/%24%28x%29%60y%60.mp3", {"xdg-open", "/tmp/a;rm -rf ~"}},
      {"folder", "/home/u/Books", "file:///home/u/Books", {"xdg-open", "/home/u"}},
      {"bare name: its folder is the current one, never the file", "a.mp3", "", {"xdg-open", "."}},
      {"empty path", "", "", {"xdg-open", "."}},
      {"leading dash is not an option", "-rf/a.mp3", "", {"xdg-open", "./-rf"}},
      {"the record form of a Latin-1 name opens the real folder", "/m/Caf\uFFFD" "E9/a.mp3", "file:///m/Caf%E9/a.mp3",
       {"xdg-open", "/m/Caf\xE9"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    shell::RevealRequest request = reveal_request(row.path);
    // A U+FFFD followed by hex digits in the record form comes back as the raw byte: %E9 in the
    // uri, byte E9 in the argv.
    EXPECT_EQ(request.uri, row.uri);
    EXPECT_EQ(request.fallback_argv, row.argv);
  }
}

}  // namespace
}  // namespace tavro::app
