// The application context's updater key, and a context thread or a close of
// "main"'s fallback thread that cannot start.

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "app/build_context.h"
#include "app/embedded_files.h"
#include "app/window_events.h"
#include "guard/panic.h"
#include "shell/shell.h"

namespace tavro::app {
namespace {

std::string base64_decode(const std::string& text) {
  gsize size = 0;
  guchar* bytes = g_base64_decode(text.c_str(), &size);
  std::string out(reinterpret_cast<const char*>(bytes), size);
  g_free(bytes);
  return out;
}

TEST(Context, UpdaterKeyIsAMinisignPublicKeyFile) {
  shell::AppContext c = build_context(embedded_web_files());
  ASSERT_EQ(c.updater.endpoints.size(), 1u);
  EXPECT_TRUE(c.updater.endpoints[0].ends_with("/updates/tavro-books.json"));
  const std::string& key = c.updater.public_key;
  ASSERT_EQ(key.size(), 152u);
  std::string file = base64_decode(key);
  ASSERT_FALSE(file.empty());
  ASSERT_EQ(file.back(), '\n');
  std::size_t break_at = file.find('\n');
  ASSERT_NE(break_at, file.size() - 1);
  std::string comment = file.substr(0, break_at);
  std::string key_line = file.substr(break_at + 1, file.size() - break_at - 2);
  EXPECT_TRUE(comment.starts_with("untrusted comment: ")) << comment;
  EXPECT_EQ(key_line.find('\n'), std::string::npos);
  // Algorithm "Ed", an 8-byte key id, a 32-byte Ed25519 key.
  std::string raw = base64_decode(key_line);
  ASSERT_EQ(raw.size(), 42u);
  EXPECT_EQ(raw.substr(0, 2), "Ed");
}

// Only what a close of "main" uses; an exit request ends the process at once.
class ExitingShell : public shell::Shell {
 protected:
  void emit_impl(std::string_view, std::string_view) override {}
  void request_exit_impl(int code) override { ::_exit(code); }
  void run_on_main_impl(std::function<void()> work) override { work(); }
  void spawn_impl(std::function<void()>) override {}
  Status show_window_impl(const shell::WindowSpec&) override { return Status::Ok(); }
  bool present_window_impl(std::string_view) override { return false; }
  void pick_folder_impl(std::string_view, shell::PickDone done) override { done(std::nullopt); }
  void reveal_impl(const shell::RevealRequest&) override {}
  Status set_window_icons_impl(shell::IconPictures) override { return Status::Fail("no icons"); }
  void set_served_folders_impl(shell::ServedFolders) override {}
  std::string file_url_impl(std::string_view) override { return {}; }
};

// No new thread may start: a user with no process allowance left. Root is
// exempt from the limit, so the child first becomes an ordinary user.
void forbid_new_threads() {
  if (::getuid() == 0 && ::setuid(65534) != 0) std::_Exit(3);
  rlimit none{0, 0};
  if (::setrlimit(RLIMIT_NPROC, &none) != 0) std::_Exit(4);
}

// Whether this machine lets a child give up its thread allowance at all.
bool can_forbid_new_threads() {
  pid_t child = ::fork();
  if (child == 0) {
    forbid_new_threads();
    try {
      std::thread([] {}).join();
    } catch (...) {
      std::_Exit(0);
    }
    std::_Exit(1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(WindowCloseDeathTest, FallbackThreadThatCannotStartStopsTheProgram) {
  if (!can_forbid_new_threads()) GTEST_SKIP() << "thread starts cannot be refused here";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        forbid_new_threads();
        ExitingShell shell;
        on_window_event(shell, "main", shell::WindowEvent::kCloseRequested);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(kPanicExitCode), "panicked at");
}

TEST(ContextDeathTest, ContextThreadThatCannotStartEndsWith101) {
  if (!can_forbid_new_threads()) GTEST_SKIP() << "thread starts cannot be refused here";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        forbid_new_threads();
        build_on_context_thread([] { return shell::AppContext{}; });
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(101), "unable to create thread with 8MiB stack");
}

}  // namespace
}  // namespace tavro::app
