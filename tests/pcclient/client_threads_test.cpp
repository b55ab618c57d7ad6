// A client's threads end when asked: a long wait is cut short, the threads
// are joined, a failing body ends alone, and nothing starts after the stop.

#include <atomic>
#include <chrono>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "fixtures/wait.h"
#include "guard/panic.h"
#include "pcclient/client_threads.h"

namespace tavro::pcclient {
namespace {

using namespace std::chrono_literals;

TEST(ClientThreads, StopCutsWaitsShortAndJoins) {
  ClientThreads threads;
  std::atomic<int> finished{0};
  std::atomic<bool> woke_by_stop{false};
  ASSERT_TRUE(threads.start("sleeper", [&] {
    woke_by_stop = !threads.wait_for(std::chrono::minutes(10));
    ++finished;
  }));
  // A failing body is reported and ends its thread only.
  const guard::PanicHook before = guard::current_panic_hook();
  std::atomic<int> panics{0};
  guard::set_panic_hook([&](const guard::PanicInfo& info) {
    EXPECT_EQ(info.thread, "failing");
    ++panics;
  });
  ASSERT_TRUE(threads.start("failing", [] { throw guard::Panic("boom"); }));
  // Short-lived threads let go of themselves as they end.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(threads.start("short", [&] { ++finished; }));

  const auto began = std::chrono::steady_clock::now();
  threads.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - began, 30s);
  guard::set_panic_hook(before);
  EXPECT_EQ(finished, 21) << "every body had ended when stop returned";
  EXPECT_TRUE(woke_by_stop);
  EXPECT_EQ(panics, 1);

  EXPECT_TRUE(threads.stopping());
  EXPECT_FALSE(threads.start("late", [&] { ++finished; }));
  EXPECT_FALSE(threads.wait_for(10ms));
  EXPECT_EQ(finished, 21);
}

// Set by a thread when it has passed its end: the thread's own objects are
// destroyed as it exits, after its body returned.
struct ExitMark {
  std::atomic<int>* exited = nullptr;
  ~ExitMark() {
    if (exited != nullptr) ++*exited;
  }
};

TEST(ClientThreads, ClientStopsItsThreadsWhenItGoes) {
  struct Row {
    const char* how;
    bool drop;  // the client goes (its last owner lets go) instead of stop()
  };
  for (const Row row : {Row{"stop", false}, Row{"drop", true}}) {
    SCOPED_TRACE(row.how);
    testing::ClientFixture f;
    auto client = f.open();
    std::atomic<int> started{0};
    std::atomic<int> exited{0};
    constexpr int kThreads = 3;
    for (int i = 0; i < kThreads; ++i) {
      ASSERT_TRUE(client->start_thread("waiter", [&, c = client.get()] {
        thread_local ExitMark mark;
        mark.exited = &exited;
        ++started;
        c->sleep_unless_stopped(std::chrono::minutes(10));
      }));
    }
    fixtures::wait_until([&] { return started == kThreads; });
    EXPECT_EQ(exited, 0);
    if (row.drop) {
      client.reset();
    } else {
      client->stop();
      EXPECT_TRUE(client->stopping());
      EXPECT_FALSE(client->start_thread("late", [] {}));
      client->stop();  // a second stop does nothing
    }
    EXPECT_EQ(exited, kThreads) << "every thread had ended when the client let go";
  }
}

}  // namespace
}  // namespace tavro::pcclient
