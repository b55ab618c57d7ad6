// When a failure comes too often to go on recovering from it.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "shell/crash_burst.h"

namespace tavro::shell {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// With a limit of 3 in 60 s, note() answers true when the third counted failure lies at most 60 s
// after the oldest, the bound included. Older ones drop out first, so 0, 50000, 70000, 100000 ms
// gives true only at 100000. After a true, counting starts again from none.
TEST(CrashBurst, ThirdWithinAMinute) {
  struct Row {
    const char* name;
    std::vector<int> at_ms;     // when each failure comes
    std::vector<bool> too_many;  // what note() says for each
  };
  const Row rows[] = {
      {"one and two are recovered from", {0, 1000}, {false, false}},
      {"three in a second", {0, 500, 1000}, {false, false, true}},
      {"three spread over exactly a minute", {0, 30000, 60000}, {false, false, true}},
      {"the first fell out of the minute", {0, 30000, 60001}, {false, false, false}},
      {"a slow trickle never adds up", {0, 40000, 80000, 120000, 160000}, {false, false, false, false, false}},
      {"the old one drops, two new ones count with the middle one",
       {0, 50000, 70000, 100000},
       {false, false, false, true}},
      {"after saying so it counts afresh", {0, 1, 2, 3, 4, 5}, {false, false, true, false, false, true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The clock lambda reads now by reference, so setting now before each note() moves time.
    CrashBurst::Clock::time_point now{seconds(1000)};
    CrashBurst burst(3, seconds(60), [&] { return now; });
    std::vector<bool> said;
    for (int at : row.at_ms) {
      now = CrashBurst::Clock::time_point{seconds(1000) + milliseconds(at)};
      said.push_back(burst.note());
    }
    EXPECT_EQ(said, row.too_many);
  }
}

TEST(CrashBurst, LimitOfOneSaysSoEveryTime) {
  // With a limit of 1, every note() answers true, whatever the clock says.
  CrashBurst burst(1, seconds(60), [] { return CrashBurst::Clock::time_point{}; });
  EXPECT_TRUE(burst.note());
  EXPECT_TRUE(burst.note());
}

}  // namespace
}  // namespace tavro::shell
