#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/atomic_save.h"
#include "base/part_file.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/temp_folder.h"

namespace tavro {
namespace {

using fixtures::FileSizeLimit;
using fixtures::TempFolder;
using fixtures::read_text;
using fixtures::write_file;

namespace fs = std::filesystem;

// kFixed replaces the extension; kHiddenPart hides the whole name.
TEST(AtomicSave, TempPathsBesideTheTarget) {
  struct Row {
    const char* target;
    const char* tmp;
    const char* part;
  };
  const Row rows[] = {
      {"/d/settings.json", "/d/settings.tmp", "/d/.settings.json.part"},
      {"/d/progress.json", "/d/progress.tmp", "/d/.progress.json.part"},
      {"/d/library.json", "/d/library.tmp", "/d/.library.json.part"},
      {"/d/known.json", "/d/known.tmp", "/d/.known.json.part"},
      {"/d/pc.books.json", "/d/pc.books.tmp", "/d/.pc.books.json.part"},
      {"/d/noext", "/d/noext.tmp", "/d/.noext.part"},
      {"/d/.hidden", "/d/.hidden.tmp", "/d/..hidden.part"},
      {"rel/CD 1/01.mp3", "rel/CD 1/01.tmp", "rel/CD 1/.01.mp3.part"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.target);
    EXPECT_EQ(temp_path_for(row.target), fs::path(row.tmp));
    EXPECT_EQ(part_path_for(row.target), fs::path(row.part));
  }
}

TEST(AtomicSave, ReplacesTheFileAndLeavesNoTemp) {
  TempFolder dir;
  const fs::path target = dir / "library.json";
  write_file(target, "old");
  write_file(dir / "library.tmp", "left over from a failed rename, longer than the new text");
  EXPECT_TRUE(atomic_save(target, "[1]"));
  EXPECT_EQ(read_text(target), "[1]");
  EXPECT_FALSE(fs::exists(dir / "library.tmp"));
  EXPECT_TRUE(atomic_save(dir / "new.json", ""));
  EXPECT_EQ(read_text(dir / "new.json"), "");
}

TEST(AtomicSave, ModeIsApplied) {
  TempFolder dir;
  ASSERT_TRUE(atomic_save(dir / "pc.json", "{}", {.mode = 0600}));
  EXPECT_EQ(fs::status(dir / "pc.json").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// Each failure must leave the old target as it was.
TEST(AtomicSave, FailuresKeepTheOldFile) {
  TempFolder dir;
  const fs::path target = dir / "settings.json";

  // The temp path is a folder: the write fails and no rename is tried.
  write_file(target, "old settings");
  fs::create_directories(dir / "settings.tmp" / "inside");
  EXPECT_FALSE(atomic_save(target, "new settings"));
  EXPECT_EQ(read_text(target), "old settings");
  EXPECT_TRUE(fs::is_directory(dir / "settings.tmp" / "inside"));

  // The target is a non-empty folder: the rename fails, the temp keeps the new text.
  const fs::path blocked = dir / "progress.json";
  fs::create_directories(blocked / "keep");
  write_file(blocked / "keep" / "f", "data");
  EXPECT_FALSE(atomic_save(blocked, "{\"a\":1}"));
  EXPECT_EQ(read_text(blocked / "keep" / "f"), "data");
  EXPECT_EQ(read_text(dir / "progress.tmp"), "{\"a\":1}");
  // Once the way is clear the next save replaces both.
  fs::remove_all(blocked);
  EXPECT_TRUE(atomic_save(blocked, "{\"a\":2}"));
  EXPECT_EQ(read_text(blocked), "{\"a\":2}");
  EXPECT_FALSE(fs::exists(dir / "progress.tmp"));
}

// Unique temporary names: saves of one target never share a temporary file,
// and a failed one leaves nothing behind.
TEST(AtomicSave, UniqueTempNamesLeaveNothingBehind) {
  TempFolder dir;
  const fs::path target = dir / "covers" / "0123.png";
  fs::create_directories(target.parent_path());
  ASSERT_TRUE(atomic_save(target, "first", {.temp = TempName::kUnique}));
  ASSERT_TRUE(atomic_save(target, "second", {.temp = TempName::kUnique}));
  EXPECT_EQ(read_text(target), "second");

  const fs::path blocked = dir / "covers" / "4567.png";
  write_file(blocked / "keep", "x");
  const Status failed = atomic_save(blocked, "picture", {.temp = TempName::kUnique});
  EXPECT_FALSE(failed.ok());
  EXPECT_FALSE(failed.message().empty());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(target.parent_path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"0123.png", "4567.png"}));
}

// The hidden part name with no_follow, as a folder whose other names come
// from a peer is written: no symbolic link at the target's name or at the
// temporary name carries the bytes anywhere else, the saved file has the
// mode asked for, and nothing is left behind at the temporary name.
TEST(AtomicSave, HiddenPartWithNoFollowWritesThroughNoLink) {
  struct Row {
    const char* name;
    // Prepares `folder` (the target is folder/book.json) and `outside`.
    void (*plant)(const fs::path& folder, const fs::path& outside);
    bool saved;
    int error;  // errno when not saved, 0 to take any
  };
  const Row rows[] = {
      {"nothing there", [](const fs::path&, const fs::path&) {}, true, 0},
      {"an old file",
       [](const fs::path& folder, const fs::path&) { write_file(folder / "book.json", "old record"); }, true, 0},
      {"a link at the target",
       [](const fs::path& folder, const fs::path& outside) {
         fs::create_symlink(outside / "victim", folder / "book.json");
       },
       true, 0},
      {"a link at the temporary name",
       [](const fs::path& folder, const fs::path& outside) {
         write_file(folder / "book.json", "old record");
         fs::create_symlink(outside / "victim", folder / ".book.json.part");
       },
       false, ELOOP},
      {"a dangling link at the temporary name",
       [](const fs::path& folder, const fs::path& outside) {
         fs::create_symlink(outside / "planted", folder / ".book.json.part");
       },
       false, ELOOP},
      {"a folder at the target",
       [](const fs::path& folder, const fs::path&) { write_file(folder / "book.json" / "keep", "x"); }, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder dir;
    const fs::path folder = dir / "book";
    const fs::path outside = dir / "outside";
    fs::create_directories(folder);
    fs::create_directories(outside);
    write_file(outside / "victim", "not the book's");
    row.plant(folder, outside);
    const fs::path target = folder / "book.json";
    const fs::path part = folder / ".book.json.part";
    const bool part_was_link = fs::is_symlink(fs::symlink_status(part));
    const std::optional<std::string> before = fs::is_regular_file(fs::symlink_status(target))
                                                  ? read_text(target)
                                                  : std::nullopt;

    const int err = atomic_save_errno(target, "{\"id\":\"b1\"}", {.temp = TempName::kHiddenPart, .no_follow = true});

    EXPECT_EQ(err == 0, row.saved) << err;
    if (row.error != 0) {
      EXPECT_EQ(err, row.error);
    }
    EXPECT_EQ(read_text(outside / "victim"), "not the book's");
    EXPECT_FALSE(fs::exists(outside / "planted"));
    if (row.saved) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
      EXPECT_EQ(read_text(target), "{\"id\":\"b1\"}");
      EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    } else if (before) {
      EXPECT_EQ(read_text(target), before);
    }
    // A planted link is left as it was; no temporary file of the save is.
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(part)), part_was_link);
    if (!part_was_link) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(part)));
    }
  }
}

// A write cut short (the file-size limit stands in for a full disk) is never
// renamed over the old file.
TEST(AtomicSave, ShortWriteIsNeverRenamed) {
  TempFolder dir;
  const fs::path target = dir / "known.json";
  write_file(target, "old known");
  bool saved = true;
  {
    const FileSizeLimit small(4096);
    ASSERT_TRUE(small.ok());
    saved = atomic_save(target, std::string(100000, 'x')).ok();
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(read_text(target), "old known");
  EXPECT_FALSE(fs::exists(dir / "known.tmp"));
}

std::vector<std::pair<DurableStep, std::filesystem::path>> g_part_steps;
void note_part_step(DurableStep step, const std::filesystem::path& path) { g_part_steps.emplace_back(step, path); }

// A part file filled in pieces, resumed, then committed: synced before its
// rename, its folder after; the atomic save takes the same steps.
TEST(PartFile, AppendsResumesAndCommitsDurably) {
  fixtures::TempFolder dir;
  const std::filesystem::path target = dir / "book.mp3";
  const std::filesystem::path part = part_path_for(target);
  g_part_steps.clear();
  set_durable_observer(note_part_step);
  {
    PartFile file;
    ASSERT_EQ(PartFile::open(part, target, {}, file), 0);
    EXPECT_EQ(file.append("hel"), 0);
    EXPECT_EQ(file.close(), 0);  // cut off: the part file stays, the target is not made
  }
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(g_part_steps.empty());
  {
    PartFile file;
    ASSERT_EQ(PartFile::open(part, target, {.append = true}, file), 0);
    EXPECT_EQ(file.append("lo"), 0);
    EXPECT_EQ(file.commit(), 0);
  }
  EXPECT_EQ(fixtures::read_text(target), "hello");
  EXPECT_FALSE(std::filesystem::exists(part));
  using Step = std::pair<DurableStep, std::filesystem::path>;
  EXPECT_EQ(g_part_steps, (std::vector<Step>{{DurableStep::kFileSynced, part},
                                             {DurableStep::kRenamed, target},
                                             {DurableStep::kFolderSynced, dir.path()}}));
  g_part_steps.clear();
  ASSERT_TRUE(atomic_save(dir / "a.json", "{}").ok());
  EXPECT_EQ(g_part_steps, (std::vector<Step>{{DurableStep::kFileSynced, dir / "a.tmp"},
                                             {DurableStep::kRenamed, dir / "a.json"},
                                             {DurableStep::kFolderSynced, dir.path()}}));
  set_durable_observer(nullptr);
}

}  // namespace
}  // namespace tavro
