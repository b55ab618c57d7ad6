// The lock-rank check: orders that follow the ranks run, every inversion
// aborts with both names, and the record of held locks is per thread.
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/ranked_mutex.h"

namespace tavro::base {
namespace {

class RankedMutexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kLockRankChecks) GTEST_SKIP() << "the check is compiled out of release builds";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
  RankedMutex outer_{10, "outer"};
  RankedMutex middle_{20, "middle"};
  RankedMutex inner_{30, "inner"};
  RankedMutex inner_twin_{30, "inner twin"};
};

TEST_F(RankedMutexTest, RisingRanksRunInAnyReleaseOrder) {
  {
    std::unique_lock a(outer_);
    std::unique_lock b(middle_);
    std::unique_lock c(inner_);
    b.unlock();  // released out of order: middle may be taken again under outer
    a.unlock();
    c.unlock();
    std::lock_guard again(middle_);
  }
  // Locks taken one after another, each released before the next, never nest.
  for (RankedMutex* m : {&inner_, &outer_, &inner_twin_, &middle_}) std::lock_guard one(*m);
  ASSERT_TRUE(inner_.try_lock());
  inner_.unlock();
}

TEST_F(RankedMutexTest, EveryInversionAborts) {
  struct Row {
    const char* name;
    std::vector<RankedMutex*> taken;  // in this order, none released
    bool last_by_try_lock;
    const char* message;              // a regular expression
  };
  const Row rows[] = {
      {"lower after higher", {&inner_, &outer_}, false,
       "taking \"outer\" \\(rank 10\\) while holding \"inner\" \\(rank 30\\)"},
      {"the middle under the inner", {&outer_, &inner_, &middle_}, false,
       "taking \"middle\" \\(rank 20\\) while holding \"inner\" \\(rank 30\\)"},
      {"two of one rank", {&inner_, &inner_twin_}, false,
       "taking \"inner twin\" \\(rank 30\\) while holding \"inner\""},
      // A second lock of the same mutex would deadlock; it aborts instead.
      {"the same mutex twice", {&middle_, &middle_}, false,
       "taking \"middle\" \\(rank 20\\) while holding \"middle\""},
      {"try_lock is checked too", {&inner_, &outer_}, true, "taking \"outer\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_DEATH(
        {
          for (std::size_t i = 0; i + 1 < row.taken.size(); ++i) row.taken[i]->lock();
          if (row.last_by_try_lock) {
            (void)row.taken.back()->try_lock();
          } else {
            row.taken.back()->lock();
          }
        },
        row.message);
  }
}

TEST_F(RankedMutexTest, HeldLocksArePerThread) {
  std::lock_guard a(inner_);
  // Another thread holds nothing, so it may take the outer lock.
  std::thread([this] {
    std::lock_guard b(outer_);
    std::lock_guard c(middle_);
  }).join();
}

}  // namespace
}  // namespace tavro::base
