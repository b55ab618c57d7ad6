// One answer per call, and failures on pool threads becoming panic reports.

#include <gtest/gtest.h>
#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <source_location>
#include <stdexcept>
#include <string>
#include <thread>

#include "guard/guarded_thread.h"
#include "guard/panic.h"
#include "shell/reply.h"
#include "shell/task_pool.h"

namespace tavro::shell {
namespace {

struct Recorded {
  std::mutex mutex;
  std::vector<std::string> answers;
};

class RecordingSink : public ReplySink {
 public:
  explicit RecordingSink(std::shared_ptr<Recorded> r) : r_(std::move(r)) {}
  void send_value(std::string json) override {
    std::lock_guard lock(r_->mutex);
    r_->answers.push_back("value " + json);
  }
  void send_error(std::string text) override {
    std::lock_guard lock(r_->mutex);
    r_->answers.push_back("error " + text);
  }

 private:
  std::shared_ptr<Recorded> r_;
};

TEST(Reply, AnsweredExactlyOnce) {
  struct Row {
    const char* name;
    std::function<void(Reply&)> act;
    std::vector<std::string> answers;
  };
  const Row rows[] = {
      {"resolve", [](Reply& r) { EXPECT_TRUE(r.resolve("1")); }, {"value 1"}},
      {"reject", [](Reply& r) { EXPECT_TRUE(r.reject("no")); }, {"error no"}},
      {"second answer dropped",
       [](Reply& r) {
         EXPECT_TRUE(r.resolve("1"));
         EXPECT_FALSE(r.reject("late"));
         Reply copy = r;
         EXPECT_FALSE(copy.resolve("2"));
       },
       {"value 1"}},
      {"dropped unanswered", [](Reply&) {}, {"error the command ended without an answer"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto recorded = std::make_shared<Recorded>();
    {
      Reply reply(std::make_unique<RecordingSink>(recorded));
      row.act(reply);
    }
    EXPECT_EQ(recorded->answers, row.answers);
  }
}

struct PanicCatcher {
  PanicCatcher() {
    previous = guard::current_panic_hook();
    guard::set_panic_hook([this](const guard::PanicInfo& info) {
      std::lock_guard lock(mutex);
      seen.push_back(info);
      changed.notify_all();
    });
  }
  ~PanicCatcher() { guard::set_panic_hook(previous); }
  guard::PanicInfo wait_one() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return !seen.empty(); });
    return seen.front();
  }
  guard::PanicHook previous;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<guard::PanicInfo> seen;
};

// "file:line:" of a place in this file.
std::string place(const std::source_location& where) {
  return std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":";
}

TEST(Guard, ReportsWhatFailedAndWhere) {
  PanicCatcher catcher;
  // The panic is thrown on its own line, away from the guard, so that the
  // two places can be told apart.
  static std::source_location thrown_at;
  const auto throw_panic = [] {
    thrown_at = std::source_location::current(); throw guard::Panic("bad state");
  };
  struct Row {
    const char* name;
    std::function<void()> body;
    std::string message;
    bool at_throw;  // else at the guard: only a Panic knows where it was thrown
  };
  const Row rows[] = {
      {"panic", throw_panic, "bad state", true},
      {"standard exception", [] { throw std::out_of_range("index 9"); }, "index 9", false},
      {"anything else", [] { throw 42; }, "unknown exception", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    catcher.seen.clear();
    const std::source_location guarded_at = std::source_location::current(); const bool ok = guard::run_guarded(row.body);
    EXPECT_FALSE(ok);
    ASSERT_EQ(catcher.seen.size(), 1u);
    EXPECT_EQ(catcher.seen[0].message, row.message);
    const std::string& location = catcher.seen[0].location;
    const std::string want = place(row.at_throw ? thrown_at : guarded_at);
    const std::string other = place(row.at_throw ? guarded_at : thrown_at);
    ASSERT_NE(want, other);
    EXPECT_EQ(location.substr(0, want.size()), want) << location;
    EXPECT_FALSE(catcher.seen[0].backtrace.empty());
  }
  catcher.seen.clear();
  EXPECT_TRUE(guard::run_guarded([] {}));
  EXPECT_TRUE(catcher.seen.empty());
}

// A thread started the one way is named and guarded: what it throws is
// reported under its name and ends that thread alone.
TEST(Guard, StartedThreadsAreNamedAndGuarded) {
  PanicCatcher catcher;
  std::thread failing = guard::start_guarded_thread("guarded-probe", [] { throw std::runtime_error("lost"); });
  failing.join();
  ASSERT_EQ(catcher.seen.size(), 1u);
  EXPECT_EQ(catcher.seen[0].thread, "guarded-probe");
  EXPECT_EQ(catcher.seen[0].message, "lost");
  std::string name;
  guard::start_guarded_thread("named-probe", [&] { name = guard::thread_name(); }).join();
  EXPECT_EQ(name, "named-probe");
  EXPECT_EQ(catcher.seen.size(), 1u);
}

// A thread started with a stack size gets a stack at least that large (well
// above the usual default), and is named and guarded as any other; one that
// nobody joins is waited for when it goes.
TEST(Guard, ThreadWithAStackSizeGetsItAndIsNamedAndGuarded) {
  PanicCatcher catcher;
  constexpr std::size_t kAsked = 32 * 1024 * 1024;
  std::size_t stack = 0;
  std::string name;
  guard::start_guarded_thread("sized-probe", {.stack_size = kAsked}, [&] {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstacksize(&attr, &stack);
      pthread_attr_destroy(&attr);
    }
    name = guard::thread_name();
    throw std::runtime_error("lost");
  }).join();
  EXPECT_GE(stack, kAsked);
  EXPECT_EQ(name, "sized-probe");
  ASSERT_EQ(catcher.seen.size(), 1u);
  EXPECT_EQ(catcher.seen[0].thread, "sized-probe");
  EXPECT_EQ(catcher.seen[0].message, "lost");

  bool ran = false;
  {
    guard::GuardedThread unjoined = guard::start_guarded_thread("unjoined-probe", {}, [&] { ran = true; });
  }
  EXPECT_TRUE(ran);
}

TEST(Pools, FailingTaskIsReportedAndPoolGoesOn) {
  PanicCatcher catcher;
  worker_pool().post([] {
    guard::set_thread_name("worker-test");
    throw guard::Panic("task failed");
  });
  guard::PanicInfo info = catcher.wait_one();
  EXPECT_EQ(info.message, "task failed");
  EXPECT_EQ(info.thread, "worker-test");

  auto value = run_blocking([] { return 6 * 7; });
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*value, 42);
  auto failed = run_blocking([]() -> int { throw guard::Panic("blocking failed"); });
  EXPECT_FALSE(failed.has_value());
}

}  // namespace
}  // namespace tavro::shell
