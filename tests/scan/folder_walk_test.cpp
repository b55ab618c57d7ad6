/*
 * Tests walk_folder, which descends from a root and records each folder holding audio, sorting its
 * files into audio and other kept kinds. It also tests find_cue_sheets and find_sabp_files, which
 * filter given paths. The walk helper starts at depth 0 and renders each record with describe,
 * relative to the root with names sorted, so listing order inside a folder doesn't matter while
 * the order of records is still checked. SeamFileSystem overrides list_folder on the FileSystem
 * that walk_folder accepts, to fake a refused listing and a junction.
 */
#include "scan/folder_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "temp_tree.h"

namespace tavro::scan {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

// One record as "dir: audio... | other...", names only and sorted, since a
// real folder listing has no fixed order.
std::string describe(const FolderScan& scan, const fs::path& root) {
  // Filenames are sorted and joined with commas; the folder paths above them are dropped.
  auto names = [](const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const fs::path& p : paths) out.push_back(p.filename().string());
    std::sort(out.begin(), out.end());
    std::string joined;
    for (const std::string& n : out) joined += (joined.empty() ? "" : ",") + n;
    return joined;
  };
  // The root itself renders as ".", and generic_string keeps "/" as the separator in nested names.
  std::string line = fs::relative(scan.dir, root).generic_string() + ": " + names(scan.audio);
  // The " | other" part appears only when the folder kept files other than audio.
  if (!scan.other.empty()) line += " | " + names(scan.other);
  return line;
}

// The parameter named fs hides the namespace alias within this function; it defaults to the real
// file system.
std::vector<std::string> walk(const TempTree& tree, const FileSystem& fs = real_file_system()) {
  std::vector<FolderScan> out;
  walk_folder(tree.root(), 0, out, fs);
  std::vector<std::string> lines;
  for (const FolderScan& scan : out) lines.push_back(describe(scan, tree.root()));
  return lines;
}

struct WalkRow {
  const char* name;
  std::vector<std::string> files;
  std::vector<std::string> expected;  // in walk order
};

TEST(FolderWalk, DecidesWhatToReadAndKeep) {
  // The walk reads folders down to eight levels below the root but not nine. A .nomedia file in
  // any case hides its folder and everything beneath it. System folders are skipped in any case,
  // but __MACOSX only in exact case. Siblings follow natural order, so "Part 2" comes before "Part
  // 10", and parents come before their children.
  const std::vector<WalkRow> rows = {
      {"no-media marker in any case hides the folder and all below it",
       {"A/.NoMedia", "A/01.mp3", "A/Sub/02.mp3", "B/03.mp3"},
       {"B: 03.mp3"}},
      {"dot folders and dot files are skipped, other folders walked",
       {".hidden/01.mp3", "Visible/._01.mp3", "Visible/02.mp3"},
       {"Visible: 02.mp3"}},
      {"system folders skipped in any case, only the exact __MACOSX",
       {"system volume information/1.mp3", "$Recycle.Bin/1.mp3", "__MACOSX/1.mp3",
        "__macosx/1.mp3"},
       {"__macosx: 1.mp3"}},
      {"pictures, cue sheets and position files land in other",
       {"A/1.mp3", "A/Cover.JPG", "A/x.WEBP", "A/notes.CUE", "A/POSITION.SABP.DAT", "A/y.jpeg",
        "A/z.png", "A/x.gif", "A/x.txt", "A/position.sabp.dat.bak"},
       {"A: 1.mp3 | Cover.JPG,POSITION.SABP.DAT,notes.CUE,x.WEBP,y.jpeg,z.png"}},
      {"audio by extension only; mp4 and a bare extension are not audio",
       {"A/1.MP3", "A/2.m4b", "A/3.flac", "A/4.mp4", "A/.mp3", "A/mp3"},
       {"A: 1.MP3,2.m4b,3.flac"}},
      {"a folder with only pictures makes no record; its pictures are lost",
       {"P/cover.jpg", "P/Sub/1.mp3"},
       {"P/Sub: 1.mp3"}},
      {"parents come before children, siblings in natural order",
       {"Part 2/1.mp3", "Part 10/1.mp3", "Part 1/1.mp3", "Part 1/Extra/1.mp3", "0.mp3"},
       {".: 0.mp3", "Part 1: 1.mp3", "Part 1/Extra: 1.mp3", "Part 2: 1.mp3", "Part 10: 1.mp3"}},
      {"eight levels below the root are read, nine are not",
       {"1/2/3/4/5/6/7/8/a.mp3", "1/2/3/4/5/6/7/8/9/b.mp3"},
       {"1/2/3/4/5/6/7/8: a.mp3"}},
  };
  for (const WalkRow& row : rows) {
    SCOPED_TRACE(row.name);
    TempTree tree;
    for (const std::string& f : row.files) tree.file(f);
    EXPECT_EQ(walk(tree), row.expected);
  }
}

// The directory link "Linked" and the loop back to "Book" are not followed, so "Elsewhere" appears
// once, as itself. File links to audio, even dangling ones, are kept as audio. Named pipes and a
// link to a pipe are left out, whether they end in .mp3 or .cue.
TEST(FolderWalk, LinksAndSpecialFilesOnRealFolders) {
  TempTree tree;
  tree.file("Elsewhere/1.mp3");
  tree.file("Book/a.mp3");
  fs::create_directory_symlink(tree.path("Elsewhere"), tree.path("Book/Linked"));
  fs::create_symlink(tree.path("Elsewhere/1.mp3"), tree.path("Book/link.mp3"));
  fs::create_symlink(tree.path("missing.mp3"), tree.path("Book/dangling.mp3"));
  fs::create_directory_symlink(tree.path("Book"), tree.path("Book/Loop"));  // a loop
  // mkfifo returns 0 on success; the pipes are never opened, so nothing blocks.
  ASSERT_EQ(::mkfifo(tree.text("Book/pipe.mp3").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(tree.text("Book/pipe.cue").c_str(), 0600), 0);
  fs::create_symlink(tree.path("Book/pipe.mp3"), tree.path("Book/to-pipe.mp3"));

  EXPECT_EQ(walk(tree), (std::vector<std::string>{"Book: a.mp3,dangling.mp3,link.mp3",
                                                  "Elsewhere: 1.mp3"}));
}

// Wraps the real file system to show what a Linux test cannot make: a
// folder that refuses listing even to root, and a junction to a folder.
class SeamFileSystem : public FileSystem {
 public:
  // The folder whose listing is refused, compared by exact path.
  fs::path unlistable;
  // The entry reported as a non-folder, as a junction would be.
  fs::path junction;

  // A refused folder returns nullopt, the same as a failed listing. Other folders come from the
  // real listing, with the junction's entry flagged as a non-folder so the walk treats it as a
  // file.
  std::optional<std::vector<DirEntry>> list_folder(const fs::path& dir) const override {
    if (dir == unlistable) return std::nullopt;
    auto entries = FileSystem::list_folder(dir);
    if (entries) {
      for (DirEntry& e : *entries) {
        if (e.path == junction) e.is_dir = false;
      }
    }
    return entries;
  }
};

TEST(FolderWalk, UnlistableFoldersAndJunctionsGiveNothing) {
  TempTree tree;
  tree.file("Locked/1.mp3");
  tree.file("Locked/Inner/2.mp3");
  tree.file("Junction/3.mp3");
  tree.file("Junction.mp3/4.mp3");
  tree.file("Open/5.mp3");
  SeamFileSystem seam;
  seam.unlistable = tree.path("Locked");
  seam.junction = tree.path("Junction");
  // "Locked" gives nothing, and neither does "Locked/Inner", which can only be reached through it.
  // "Junction" becomes a non-folder whose name lacks an audio extension, so it drops out.
  EXPECT_EQ(walk(tree, seam), (std::vector<std::string>{"Junction.mp3: 4.mp3", "Open: 5.mp3"}));

  // A junction whose name ends in an audio extension is taken as an audio file.
  seam.junction = tree.path("Junction.mp3");
  // Now "Junction" is an ordinary folder again, and "Junction.mp3" is listed as audio in the root
  // record.
  EXPECT_EQ(walk(tree, seam), (std::vector<std::string>{".: Junction.mp3", "Junction: 3.mp3",
                                                        "Open: 5.mp3"}));

  std::vector<FolderScan> out;
  walk_folder(tree.path("no such folder"), 0, out);
  walk_folder(tree.path("Open/5.mp3"), 0, out);  // a file, not a folder
  // A missing path and a plain file both give no records, using the default file system.
  EXPECT_TRUE(out.empty());
}

// The depth argument is the starting level: starting past kMaxWalkDepth reads nothing, while
// starting exactly at it still reads the root's own files.
TEST(FolderWalk, DepthArgumentCountsFromTheRoot) {
  TempTree tree;
  tree.file("a.mp3");
  std::vector<FolderScan> out;
  walk_folder(tree.root(), kMaxWalkDepth + 1, out);
  EXPECT_TRUE(out.empty());
  walk_folder(tree.root(), kMaxWalkDepth, out);
  EXPECT_EQ(out.size(), 1u);
}

struct CueRow {
  const char* name;
  std::string file;
  std::string content;
  bool found;
  std::string first_title;
};

TEST(FindCueSheets, ReadsOnlySmallRegularCueFiles) {
  const std::string sheet =
      "FILE \"Book.mp3\" MP3\nTRACK 01 AUDIO\nTITLE \"Opening\"\nINDEX 01 00:00:00\n";
  // A sheet at exactly kMaxCueSheetBytes is read and one byte more is not; the padding is trailing
  // blanks. The extension matches in any case. An invalid UTF-8 byte in a title becomes the UTF-8
  // bytes of U+FFFD.
  const std::vector<CueRow> rows = {
      {"lower-case extension", "a.cue", sheet, true, "Opening"},
      {"upper-case extension", "b.CUE", sheet, true, "Opening"},
      {"not a cue sheet by name", "c.txt", sheet, false, ""},
      {"invalid UTF-8 becomes U+FFFD",
       "d.cue", "FILE \"x.mp3\" MP3\nTRACK 01 AUDIO\nTITLE \"A\xff" "B\"\nINDEX 01 00:00:00\n", true,
       "A\xEF\xBF\xBD" "B"},
      {"larger than the cap is not read", "e.cue",
       sheet + std::string(kMaxCueSheetBytes - sheet.size() + 1, ' '), false, ""},
      {"exactly at the cap is read", "f.cue",
       sheet + std::string(kMaxCueSheetBytes - sheet.size(), ' '), true, "Opening"},
  };
  for (const CueRow& row : rows) {
    SCOPED_TRACE(row.name);
    TempTree tree;
    const fs::path path = tree.file(row.file, row.content);
    // A single path in gives at most one sheet back.
    const auto sheets = find_cue_sheets({path});
    ASSERT_EQ(sheets.size(), row.found ? 1u : 0u);
    if (row.found) {
      ASSERT_FALSE(sheets[0].chapters.empty());
      EXPECT_EQ(sheets[0].chapters[0].title, row.first_title);
    }
  }
}

// A named pipe must be skipped without being opened for reading, which could block. A folder named
// like a sheet and a missing file are skipped too, leaving only the real sheet, whose FILE line
// names x.mp3.
TEST(FindCueSheets, SkipsFifosFoldersAndMissingFilesWithoutBlocking) {
  TempTree tree;
  ASSERT_EQ(::mkfifo(tree.text("pipe.cue").c_str(), 0600), 0);
  tree.folder("dir.cue");
  tree.file("real.cue", "FILE \"x.mp3\" MP3\nTRACK 01 AUDIO\nINDEX 01 00:01:00\n");
  const auto sheets = find_cue_sheets(
      {tree.path("pipe.cue"), tree.path("dir.cue"), tree.path("gone.cue"), tree.path("real.cue")});
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].file, "x.mp3");
}

TEST(FindSabpFiles, PicksPositionFilesByExactNameInAnyCase) {
  const std::vector<std::pair<std::string, bool>> rows = {
      {"/b/position.sabp.dat", true},  {"/b/POSITION.SABP.DAT", true},
      {"/b/Position.Sabp.Dat", true},  {"/b/xposition.sabp.dat", false},
      {"/b/position.sabp.dat.bak", false}, {"/b/cover.jpg", false},
  };
  // Only the exact name position.sabp.dat counts, in any case. A longer name or an added extension
  // does not.
  for (const auto& [path, picked] : rows) {
    SCOPED_TRACE(path);
    const auto found = find_sabp_files({fs::path(path)});
    EXPECT_EQ(found.size(), picked ? 1u : 0u);
  }
  const auto in_order =
      find_sabp_files({"/a/POSITION.SABP.DAT", "/a/cover.jpg", "/b/\xff/position.sabp.dat"});
  // Paths come back in input order. The one with an invalid byte is still returned, in the
  // converted text form the expectation spells out.
  EXPECT_EQ(in_order, (std::vector<std::string>{"/a/POSITION.SABP.DAT",
                                                "/b/\xEF\xBF\xBD" "FF/position.sabp.dat"}));
}

}  // namespace
}  // namespace tavro::scan
