// Duplicate copies through the scan's own path: one folder's audio files
// gathered into a book, copies left out and counted.
#include "scan/drop_copies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "scan/book_files.h"
#include "temp_tree.h"

namespace tavro::scan {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

// The names of the files the book keeps, sorted, and how many it hid.
std::pair<std::vector<std::string>, std::uint32_t> gather(const TempTree& tree, std::vector<fs::path> files) {
  // All files sit in one folder at the tree root, and the BookSource names only folder 0. metas
  // starts empty, and the real file system supplies the file sizes used to weigh the two sides.
  std::vector<FolderScan> folders = {FolderScan{tree.root(), std::move(files), {}, {}}};
  std::vector<std::optional<FileMeta>> metas;
  const BookDraft draft = gather_book_files(BookSource{{0}, std::nullopt}, folders, metas, real_file_system());
  std::vector<std::string> kept;
  for (const records::BFile& f : draft.files) kept.push_back(f.rel);
  // Sorting makes the comparison ignore the order in which the book keeps files.
  std::sort(kept.begin(), kept.end());
  return {kept, draft.hidden_copies};
}

struct CopyRow {
  const char* name;
  std::vector<std::pair<std::string, std::size_t>> files;  // name, bytes; already in book order
  std::vector<std::string> kept;
};

// Pairs match a plain stem with the same stem plus a rest of 2 to 40 bytes beginning with a blank,
// "(", "-", "[" or "_". Stems compare lower-cased and extensions are ignored. The rest with the
// most pairs wins, and only when pairs times two reaches half the file count, halved with integer
// division: 9 files need 4. The side with fewer bytes goes, the copies on a tie.
TEST(DropCopies, RemovesTheSmallerSideOfTheLargestSuffixGroup) {
  // Worked shortest-prefix row: "a (1) (1)" pairs with "a" under the rest " (1) (1)", and so does
  // "b (1) (1)", giving 2 pairs. " (1)" alone pairs only "a (1)", so " (1) (1)" wins, and with
  // equal bytes both of its copies are dropped.
  const std::vector<CopyRow> rows = {
      {"two numbered copies of equal size: the copies go",
       {{"01.mp3", 10}, {"01 (1).mp3", 10}, {"02.mp3", 10}, {"02 (1).mp3", 10}},
       {"01.mp3", "02.mp3"}},
      {"copies larger in total: the plain files go",
       {{"01.mp3", 10}, {"01 (1).mp3", 11}, {"02.mp3", 10}, {"02 (1).mp3", 10}},
       {"01 (1).mp3", "02 (1).mp3"}},
      {"three files are never thinned",
       {{"01.mp3", 1}, {"01 (1).mp3", 1}, {"01 (2).mp3", 1}},
       {"01.mp3", "01 (1).mp3", "01 (2).mp3"}},
      {"two pairs among ten files are too few (2 x 2 < 10 / 2)",
       {{"01.mp3", 1}, {"01 (1).mp3", 1}, {"02.mp3", 1}, {"02 (1).mp3", 1}, {"03.mp3", 1},
        {"04.mp3", 1}, {"05.mp3", 1}, {"06.mp3", 1}, {"07.mp3", 1}, {"08.mp3", 1}},
       {"01.mp3", "01 (1).mp3", "02.mp3", "02 (1).mp3", "03.mp3", "04.mp3", "05.mp3", "06.mp3",
        "07.mp3", "08.mp3"}},
      {"two pairs among nine files are enough (2 x 2 >= 9 / 2)",
       {{"01.mp3", 1}, {"01 (1).mp3", 1}, {"02.mp3", 1}, {"02 (1).mp3", 1}, {"03.mp3", 1},
        {"04.mp3", 1}, {"05.mp3", 1}, {"06.mp3", 1}, {"07.mp3", 1}},
       {"01.mp3", "02.mp3", "03.mp3", "04.mp3", "05.mp3", "06.mp3", "07.mp3"}},
      {"a one-byte rest is no copy suffix",
       {{"01.mp3", 1}, {"011.mp3", 1}, {"02.mp3", 1}, {"021.mp3", 1}},
       {"01.mp3", "011.mp3", "02.mp3", "021.mp3"}},
      {"a rest must start with a blank or ( - [ _",
       {{"01.mp3", 1}, {"01x1.mp3", 1}, {"02.mp3", 1}, {"02x1.mp3", 1}},
       {"01.mp3", "01x1.mp3", "02.mp3", "02x1.mp3"}},
      {"-copy is a copy suffix",
       {{"a.mp3", 1}, {"a-copy.mp3", 1}, {"b.mp3", 1}, {"b-copy.mp3", 1}},
       {"a.mp3", "b.mp3"}},
      {"a rest of 40 bytes counts, 41 does not",
       {{"a.mp3", 1}, {"a_" + std::string(39, 'x') + ".mp3", 1}, {"b.mp3", 1},
        {"b_" + std::string(39, 'x') + ".mp3", 1}, {"c.mp3", 1},
        {"c_" + std::string(40, 'x') + ".mp3", 1}},
       {"a.mp3", "b.mp3", "c.mp3", "c_" + std::string(40, 'x') + ".mp3"}},
      {"stems compare lower-cased, extensions ignored",
       {{"Ä.mp3", 1}, {"ä (1).M4B", 1}, {"B.mp3", 1}, {"b (1).mp3", 1}},
       {"Ä.mp3", "B.mp3"}},
      {"the group with most pairs wins over a smaller one",
       {{"01.mp3", 1}, {"01 (1).mp3", 1}, {"01_x.mp3", 1}, {"02.mp3", 1}, {"02 (1).mp3", 1},
        {"02_x.mp3", 1}, {"03.mp3", 1}, {"03 (1).mp3", 1}},
       {"01.mp3", "01_x.mp3", "02.mp3", "02_x.mp3", "03.mp3"}},
      {"the shortest matching prefix decides the suffix",
       {{"a.mp3", 1}, {"a (1) (1).mp3", 1}, {"a (1).mp3", 1}, {"b.mp3", 1}, {"b (1) (1).mp3", 1}},
       {"a.mp3", "a (1).mp3", "b.mp3"}},
  };
  for (const CopyRow& row : rows) {
    SCOPED_TRACE(row.name);
    TempTree tree;
    std::vector<fs::path> files;
    for (const auto& [name, size] : row.files) files.push_back(tree.sized(name, size));
    const auto [kept, removed] = gather(tree, files);
    std::vector<std::string> want = row.kept;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(kept, want);
    // Every dropped file is counted as hidden, so the count is files given minus files kept.
    EXPECT_EQ(removed, row.files.size() - row.kept.size());
  }
}

// A file whose size can't be read weighs 0 bytes. Here the missing copies weigh 0 against 5 plain
// bytes, so the copies go.
TEST(DropCopies, UnreadableFilesCountZeroBytes) {
  TempTree tree;
  std::vector<fs::path> files = {tree.sized("01.mp3", 5), tree.path("01 (1).mp3"),
                                 tree.sized("02.mp3", 0), tree.path("02 (1).mp3")};
  // The copies do not exist: 5 plain bytes against 0, so the copies go.
  EXPECT_EQ(gather(tree, files), std::make_pair(std::vector<std::string>{"01.mp3", "02.mp3"}, 2u));

  TempTree other;
  std::vector<fs::path> missing_plain = {other.path("x.mp3"), other.sized("x (1).mp3", 1),
                                         other.path("y.mp3"), other.sized("y (1).mp3", 1)};
  // Here the plain files are missing: 0 bytes against 2, so the plain side goes and the copies
  // stay.
  EXPECT_EQ(gather(other, missing_plain), std::make_pair(std::vector<std::string>{"x (1).mp3", "y (1).mp3"}, 2u));
}

}  // namespace
}  // namespace tavro::scan
