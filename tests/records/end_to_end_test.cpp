#include "records/end_to_end.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "records/book.h"

namespace tavro::records {
namespace {

TEST(EndToEnd, DurationsThatAreNotAboveZeroAddNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    std::vector<double> durs;
    std::vector<double> starts;
    double total;
  } rows[] = {
      {"none", {}, {}, 0},
      {"plain", {10, 20, 5}, {0, 10, 30}, 35},
      {"zero, negative and NaN", {10, 0, -4, nan, 2}, {0, 10, 10, 10, 10}, 12},
      {"stored starts are replaced", {1, 1}, {0, 1}, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<BFile> files;
    for (double d : row.durs) files.push_back(BFile{"p", "r", d, 0, 99});
    EXPECT_EQ(lay_end_to_end(files), row.total);
    std::vector<double> starts;
    for (const BFile& f : files) starts.push_back(f.start);
    EXPECT_EQ(starts, row.starts);
  }
}

}  // namespace
}  // namespace tavro::records
