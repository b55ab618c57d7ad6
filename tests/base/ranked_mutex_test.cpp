// The lock-rank check: orders that follow the ranks run, every inversion
// aborts with both names, and the record of held locks is per thread.
#include <mutex>
#include <thread>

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
  EXPECT_DEATH(
      {
        std::lock_guard a(inner_);
        std::lock_guard b(outer_);
      },
      "taking \"outer\" \\(rank 10\\) while holding \"inner\" \\(rank 30\\)");
  EXPECT_DEATH(
      {
        std::lock_guard a(outer_);
        std::lock_guard b(inner_);
        std::lock_guard c(middle_);
      },
      "taking \"middle\" \\(rank 20\\) while holding \"inner\" \\(rank 30\\)");
  EXPECT_DEATH(
      {
        std::lock_guard a(inner_);
        std::lock_guard b(inner_twin_);
      },
      "taking \"inner twin\" \\(rank 30\\) while holding \"inner\"");
  // A second lock of the same mutex would deadlock; it aborts instead.
  EXPECT_DEATH(
      {
        std::lock_guard a(middle_);
        std::lock_guard b(middle_);
      },
      "taking \"middle\" \\(rank 20\\) while holding \"middle\"");
  EXPECT_DEATH(
      {
        std::lock_guard a(inner_);
        (void)outer_.try_lock();
      },
      "taking \"outer\"");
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
