// The application context, the context thread's failure exit, and the window
// handlers through the fake shell.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "app/build_context.h"
#include "app/embedded_files.h"
#include "app/window_events.h"
#include "fake_shell.h"
#include "guard/panic.h"

namespace tavro::app {
namespace {

TEST(Context, IdentityAndMainWindow) {
  // build_on_context_thread runs the lambda on its own thread and hands back the AppContext it
  // returns.
  shell::AppContext c = build_on_context_thread([] { return build_context(embedded_web_files()); });
  EXPECT_EQ(c.product_name, "TAVRO Books");
  EXPECT_EQ(c.version, kVersion);
  EXPECT_EQ(c.identifier, kIdentifier);
  ASSERT_EQ(c.windows.size(), 1u);
  const shell::WindowSpec& main = c.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "TAVRO Books");
  EXPECT_EQ(std::make_pair(main.width, main.height), std::make_pair(1180, 780));
  EXPECT_EQ(std::make_pair(main.min_width, main.min_height), std::make_pair(360, 560));
  EXPECT_EQ(c.background, "#0d0d12");
  // The package version's three numbers, joined with dots, must equal kVersion.
  EXPECT_EQ(std::to_string(c.package.version.major) + "." + std::to_string(c.package.version.minor) + "." +
                std::to_string(c.package.version.patch),
            kVersion);
  EXPECT_EQ(c.package.package_name, "tavro-books");
  // The page grant is for window "main" only.
  EXPECT_TRUE(shell::check_permission(c.permissions, "plugin:app|version", "main", true).ok());
  EXPECT_FALSE(shell::check_permission(c.permissions, "plugin:app|version", "manual", true).ok());
  EXPECT_EQ(c.updater.install_mode, "passive");
  EXPECT_FALSE(c.assets.table.empty());
}

TEST(Context, VersionTexts) {
  struct Row {
    const char* text;
    bool ok;
  };
  // Exactly three dot-separated unsigned numbers are accepted. Two or four parts, a letter, a
  // sign, an empty text or a trailing space are each refused.
  const Row rows[] = {{"0.1.36", true}, {"10.20.30", true}, {"0.1", false},   {"0.1.36.0", false},
                      {"0.1.x", false}, {"", false},        {"-1.0.0", false}, {"0.1.36 ", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_version(row.text).has_value(), row.ok);
  }
}

TEST(ContextDeathTest, FailedBuildEndsWith101) {
  // The threadsafe style runs the death test in a freshly started child process. The context
  // thread is then created there rather than forked from a process that already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        guard::set_panic_hook(nullptr);
        build_on_context_thread([]() -> shell::AppContext { throw guard::Panic("constant does not parse"); });
      },
      ::testing::ExitedWithCode(101), "the generated application context failed during creation");
}

TEST(ContextThread, HasItsOwnLargeStack) {
  // 6 MiB of locals would overflow an ordinary 2 MiB thread stack.
  shell::AppContext c = build_on_context_thread([] {
    // Volatile keeps the array and both writes from being optimized out, so the six MiB really sit
    // on the stack. 1 + 2 gives the product name "3".
    volatile char big[6 * 1024 * 1024];
    big[0] = 1;
    big[sizeof big - 1] = 2;
    shell::AppContext out;
    out.product_name = std::to_string(big[0] + big[sizeof big - 1]);
    return out;
  });
  EXPECT_EQ(c.product_name, "3");
}

TEST(WindowEvents, OnlyMainCloseIsHeldBack) {
  struct Row {
    const char* label;
    bool held;
  };
  // Only the exact label "main" is held back. "Main" differs in case, so these rows return false
  // and emit no event.
  const Row rows[] = {{"manual", false}, {"Main", false}, {"", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    FakeShell shell;
    EXPECT_EQ(on_window_event(shell, row.label, shell::WindowEvent::kCloseRequested), row.held);
    EXPECT_TRUE(shell.events.empty());
  }
}

// The fallback's wait, held until the test lets it go: records each delay
// asked for and whether an exit was already asked for at that moment.
struct HeldWait {
  // One mutex and condition variable cover both the recorded waits and the released flag.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::chrono::milliseconds> delays;
  // Holds the exit count seen at each wait, indexed like delays.
  std::vector<std::size_t> exits_seen;
  bool released = false;

  // The shell's exit count is read under shell.mutex and that lock is dropped before this mutex is
  // taken, so the two are never held together. The wait then blocks until release().
  ExitWait wait_for(FakeShell& shell) {
    return [this, &shell](std::chrono::milliseconds delay) {
      std::size_t exits;
      {
        std::lock_guard lock(shell.mutex);
        exits = shell.exits.size();
      }
      std::unique_lock lock(mutex);
      delays.push_back(delay);
      exits_seen.push_back(exits);
      changed.notify_all();
      changed.wait(lock, [this] { return released; });
    };
  }
  bool wait_for_count(std::size_t n) {
    std::unique_lock lock(mutex);
    // The 30 second bound makes a fallback that never waits fail the test instead of hanging it.
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return delays.size() >= n; });
  }
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
};

TEST(WindowEvents, MainCloseEmitsAndExitsZeroThreeSecondsLater) {
  FakeShell shell;
  HeldWait held;
  EXPECT_TRUE(on_window_event(shell, "main", shell::WindowEvent::kCloseRequested, held.wait_for(shell)));
  {
    std::lock_guard lock(shell.mutex);
    ASSERT_EQ(shell.events.size(), 1u);
    EXPECT_EQ(shell.events[0], std::make_pair(std::string("books-close"), std::string("null")));
  }
  // The fallback waits exactly three seconds before anything else...
  ASSERT_TRUE(held.wait_for_count(1));
  EXPECT_EQ(held.delays, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(3000)});
  // An exit count of 0 at the moment of waiting shows that the exit is asked for only after the
  // delay.
  EXPECT_EQ(held.exits_seen, std::vector<std::size_t>{0});
  {
    std::lock_guard lock(shell.mutex);
    EXPECT_TRUE(shell.exits.empty());
  }
  // ...and only then ends the program with code 0.
  held.release();
  ASSERT_TRUE(shell.wait_for([&] { return !shell.exits.empty(); }));
  EXPECT_EQ(shell.exits, std::vector<int>{0});
}

TEST(WindowEvents, EveryCloseOfMainStartsItsOwnFallback) {
  FakeShell shell;
  HeldWait held;
  // Each close is held back and emits its own books-close event.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(on_window_event(shell, "main", shell::WindowEvent::kCloseRequested, held.wait_for(shell)));
  }
  ASSERT_TRUE(held.wait_for_count(2));
  // Both fallbacks ask for 3000 ms and both end with code 0, giving two exits and two events.
  EXPECT_EQ(held.delays, (std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(3000))));
  held.release();
  ASSERT_TRUE(shell.wait_for([&] { return shell.exits.size() == 2; }));
  EXPECT_EQ(shell.exits, (std::vector<int>{0, 0}));
  std::lock_guard lock(shell.mutex);
  EXPECT_EQ(shell.events.size(), 2u);
}

TEST(WindowEvents, SecondStartPresentsMainAndIgnoresArguments) {
  FakeShell shell;
  // The second start's arguments name a folder, yet only "main" is presented. Nothing is shown or
  // emitted.
  on_second_instance(shell, {"tavro-books", "/some/folder"}, "/tmp");
  EXPECT_EQ(shell.presented, std::vector<std::string>{"main"});
  EXPECT_TRUE(shell.shown.empty());
  EXPECT_TRUE(shell.events.empty());
}

}  // namespace
}  // namespace tavro::app
