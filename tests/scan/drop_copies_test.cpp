#include "scan/drop_copies.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "temp_tree.h"

namespace tavro::scan {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;

struct CopyRow {
  const char* name;
  std::vector<std::pair<std::string, std::size_t>> files;  // name, bytes; already in book order
  std::vector<std::string> kept;
};

TEST(DropCopies, RemovesTheSmallerSideOfTheLargestSuffixGroup) {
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
    const std::uint32_t removed = drop_copies(files);
    std::vector<std::string> kept;
    for (const fs::path& f : files) kept.push_back(f.filename().string());
    EXPECT_EQ(kept, row.kept);
    EXPECT_EQ(removed, row.files.size() - row.kept.size());
  }
}

TEST(DropCopies, UnreadableFilesCountZeroBytes) {
  TempTree tree;
  std::vector<fs::path> files = {tree.sized("01.mp3", 5), tree.path("01 (1).mp3"),
                                 tree.sized("02.mp3", 0), tree.path("02 (1).mp3")};
  // The copies do not exist: 5 plain bytes against 0, so the copies go.
  EXPECT_EQ(drop_copies(files), 2u);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].filename(), "01.mp3");

  std::vector<fs::path> missing_plain = {tree.path("x.mp3"), tree.sized("x (1).mp3", 1),
                                         tree.path("y.mp3"), tree.sized("y (1).mp3", 1)};
  EXPECT_EQ(drop_copies(missing_plain), 2u);
  EXPECT_EQ(missing_plain[0].filename(), "x (1).mp3");
}

}  // namespace
}  // namespace tavro::scan
