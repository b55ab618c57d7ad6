// The signals that ask the program to end reach it as calls on its main
// loop, one per signal, and leave the process running; that one arrived is
// known at once, before the loop has made its call.

#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/wait.h"
#include "shell/exit_signals.h"

namespace tavro::shell {
namespace {

TEST(ExitSignals, EachArrivesOnTheMainLoopAndTheProcessGoesOn) {
  std::vector<int> heard;
  watch_exit_signals([&](int signal) { heard.push_back(signal); });
  EXPECT_FALSE(exit_signal_arrived());
  std::vector<int> sent;
  for (int round = 0; round < 2; ++round) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(signal);
      ASSERT_EQ(::kill(::getpid(), signal), 0);
      sent.push_back(signal);
      // Nothing is called inside the handler: only the loop delivers it.
      EXPECT_EQ(heard.size(), sent.size() - 1);
      EXPECT_TRUE(exit_signal_arrived());
      EXPECT_TRUE(fixtures::wait_until([&] {
        g_main_context_iteration(nullptr, FALSE);
        return heard.size() == sent.size();
      }));
    }
  }
  EXPECT_EQ(heard, sent);
}

}  // namespace
}  // namespace tavro::shell
