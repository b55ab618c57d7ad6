// The folder listing command on real folders: what is listed, how entries
// are counted, the counting cap, the order, and what is rejected.

#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "app/list_dirs_command.h"
#include "base/path_form.h"
#include "library_fixture.h"

namespace tavro::app {
namespace {

using testing::LibraryFixture;
namespace fs = std::filesystem;

// Writes one byte so each made file exists with content, creating missing parent folders first.
void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file).put('x');
}

std::vector<std::string> names(const std::vector<FolderEntry>& listing) {
  std::vector<std::string> out;
  for (const FolderEntry& e : listing) out.push_back(e.name);
  return out;
}

TEST(ListDirs, WhatIsListed) {
  struct Row {
    const char* name;
    std::vector<std::string> folders;  // made under the listed folder
    std::vector<std::string> files;
    std::vector<std::pair<std::string, std::string>> links;  // name -> target (relative)
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"hidden, Android and files are left out", {"Books", ".hidden", "Android"}, {"notes.txt", "a.mp3"}, {}, {"Books"}},
      {"the Android test is case-sensitive", {"android", "ANDROID"}, {}, {}, {"android", "ANDROID"}},
      {"empty folder", {}, {}, {}, {}},
      {"files only", {}, {"a.mp3", "b.m4b"}, {}, {}},
      {"natural order, case ignored", {"Book 10", "book 2", "Book 1", "10", "9"}, {}, {},
       {"9", "10", "Book 1", "book 2", "Book 10"}},
      {"links count by their target", {"real"}, {"file.mp3"}, {{"to-real", "real"}, {"to-file", "file.mp3"}, {"broken", "nowhere"}},
       {"real", "to-real"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fixtures::TempFolder tmp;
    fs::path top = tmp.path() / "top";
    fs::create_directories(top);
    for (const std::string& d : row.folders) fs::create_directories(top / d);
    for (const std::string& file : row.files) touch(top / file);
    for (const auto& [name, target] : row.links) fs::create_symlink(top / target, top / name);
    // Only folders directly under top are listed: files, names starting with '.', and the exact
    // name Android drop out, and a link stays only when its target is a folder, so to-file and
    // broken vanish.
    auto listing = list_dirs(top.string());
    ASSERT_TRUE(listing.ok()) << listing.error().message;
    // Digit runs compare by value and letters without case, so 9 precedes 10 and Book 1, book 2,
    // Book 10 line up as numbered.
    EXPECT_EQ(names(*listing), row.expected);
    for (const FolderEntry& e : *listing) EXPECT_EQ(e.path, (top / e.name).string());
  }
}

// Counting looks one level into each listed folder; e.mp4 and c.txt are not counted as audio, and
// dirlink.mp3 counts as a folder despite its audio name, because its target is one.
TEST(ListDirs, Counts) {
  fixtures::TempFolder tmp;
  fs::path top = tmp.path();
  // Audio by extension in any case; folders, hidden ones included; nothing deeper.
  for (const char* f : {"a.MP3", "b.m4b", "c.txt", ".d.mp3", "e.mp4", "Android.ogg"}) touch(top / "Mixed" / f);
  fs::create_directories(top / "Mixed" / ".git");
  fs::create_directories(top / "Mixed" / "Android");
  touch(top / "Mixed" / "Deeper" / "x.mp3");
  fs::create_symlink(top / "Mixed" / "a.MP3", top / "Mixed" / "link.mp3");
  fs::create_symlink(top / "Mixed" / "gone", top / "Mixed" / "broken.mp3");
  fs::create_symlink(top / "Mixed" / ".git", top / "Mixed" / "dirlink.mp3");
  fs::create_directories(top / "Empty");

  auto listing = list_dirs(top.string());
  ASSERT_EQ(listing->size(), 2u);
  // Empty comes before Mixed and reports zero for both counts; the fields are path, name, audio
  // count and folder count.
  EXPECT_EQ((*listing)[0], (FolderEntry{(top / "Empty").string(), "Empty", 0, 0}));
  // a.MP3, b.m4b, .d.mp3, Android.ogg, link.mp3 and broken.mp3 (its kind
  // cannot be read, so only its name counts); .git, Android, Deeper and the
  // link to a folder are folders.
  EXPECT_EQ((*listing)[1], (FolderEntry{(top / "Mixed").string(), "Mixed", 6, 4}));
}

TEST(ListDirs, CountingStopsAtTheCap) {
  fixtures::TempFolder tmp;
  fs::path big = tmp.path() / "Big";
  fs::create_directories(big);
  // 6000 empty audio files exceed the cap, so the count stops at kMaxCountedEntries rather than
  // reaching 6000.
  for (int i = 0; i < 6000; ++i) std::ofstream(big / (std::to_string(i) + ".mp3"));
  auto listing = list_dirs(tmp.path().string());
  ASSERT_EQ(listing->size(), 1u);
  EXPECT_EQ((*listing)[0].audio, kMaxCountedEntries);
  EXPECT_EQ((*listing)[0].dirs, 0u);
}

TEST(ListDirs, UnlistableSubfolderCountsZero) {
  if (::geteuid() == 0) GTEST_SKIP() << "root lists every folder";
  fixtures::TempFolder tmp;
  touch(tmp.path() / "Locked" / "a.mp3");
  fs::permissions(tmp.path() / "Locked", fs::perms::none);
  auto listing = list_dirs(tmp.path().string());
  // Access is restored right after listing, before any assertion can end the test, so the
  // temporary folder can still be removed.
  fs::permissions(tmp.path() / "Locked", fs::perms::owner_all);
  ASSERT_EQ(listing->size(), 1u);
  EXPECT_EQ((*listing)[0].audio, 0u);
  EXPECT_EQ((*listing)[0].dirs, 0u);
}

// The name as a person reads it; the path in the record form, which leads
// back to the folder, also when listing it in turn.
TEST(ListDirs, NamesThatAreNotUtf8) {
  struct Row {
    const char* name;
    std::string on_disk;
    std::string shown;
    std::string form;
  };
  // A byte that is not part of valid UTF-8 is shown as one character of its own, while the path
  // form writes it as U+FFFD followed by its two upper-case hex digits, so caf plus the byte E9
  // becomes caf, U+FFFD, E9.
  const Row rows[] = {
      {"Latin-1 letter", "caf\xe9", "café", "caf\uFFFD" "E9"},
      {"a cut sequence", "ab\xe2\x82", "abâ\u201A", "ab\uFFFD" "E2\uFFFD" "82"},
      {"two stray bytes are two", "a\xff\xfe", "aÿþ", "a\uFFFD" "FF\uFFFD" "FE"},
      {"valid name shaped like the form", "caf\uFFFD" "E9", "caf\uFFFD" "E9",
       "caf\uFFFD" "EF\uFFFD" "BF\uFFFD" "BDE9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fixtures::TempFolder tmp;
    // The listed folder's own name is not UTF-8 either, so it is passed in path form, which
    // list_dirs must accept.
    const fs::path folder = tmp.path() / "Caf\xe8";
    fs::create_directories(folder / row.on_disk / "inner");
    auto listing = list_dirs(path_form(folder));
    ASSERT_TRUE(listing.ok());
    ASSERT_EQ(listing->size(), 1u);
    EXPECT_EQ((*listing)[0].name, row.shown);
    // In the last row even the valid U+FFFD is written as its three escaped bytes EF, BF, BD, so a
    // real U+FFFD in a name cannot be read as an escape.
    EXPECT_EQ((*listing)[0].path, path_form(folder) + "/" + row.form);
    EXPECT_EQ((*listing)[0].dirs, 1u);
    // Listing the returned form path reaches the same folder and finds inner inside it.
    auto inner = list_dirs((*listing)[0].path);
    ASSERT_TRUE(inner.ok());
    ASSERT_EQ(inner->size(), 1u);
    EXPECT_EQ((*inner)[0].name, "inner");
  }
}

TEST(ListDirs, ThroughTheDispatcher) {
  LibraryFixture f;
  fs::path top = f.path("top");
  touch(top / "Books" / "1.mp3");
  fs::create_directories(top / "Books" / "More");
  std::ofstream(top / "file.mp3");
  struct Row {
    const char* name;
    std::string path;
    bool ok;
    std::string reply;
  };
  // Entry paths come out the same with or without a trailing separator, top's loose file.mp3 is
  // never listed, and failures, an empty path included, answer ok false with the system's error
  // text.
  const Row rows[] = {
      {"a folder", top.string(), true,
       "[{\"path\":\"" + (top / "Books").string() + "\",\"name\":\"Books\",\"audio\":1,\"dirs\":1}]"},
      {"used as given: a trailing separator", top.string() + "/", true,
       "[{\"path\":\"" + (top / "Books").string() + "\",\"name\":\"Books\",\"audio\":1,\"dirs\":1}]"},
      {"a file", (top / "file.mp3").string(), false, "Not a directory"},
      {"missing", (top / "none").string(), false, "No such file or directory"},
      {"empty text", "", false, "No such file or directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto r = f.call("list_dirs", "{\"path\":" + testing::json_text(row.path) + "}");
    EXPECT_EQ(r.ok, row.ok);
    EXPECT_EQ(r.text, row.reply);
  }
}

}  // namespace
}  // namespace tavro::app
