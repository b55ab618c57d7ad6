#pragma once
// CrashBurst: tells when a failure that the program recovers from (the page's
// web process ending, say) comes again too often to go on recovering: the
// `limit`-th one within `window`. A pure counter; the clock is given so that
// tests need not wait.
// Thread rules: one thread at a time.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>

namespace tavro::shell {

class CrashBurst {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = std::function<Clock::time_point()>;

  // `limit` is at least 1.
  CrashBurst(std::size_t limit, Clock::duration window, Now now = &Clock::now);

  // Notes one failure now; true when, counting it, `limit` of them fall
  // within `window` (the first of them no longer than `window` before it).
  bool note();

 private:
  std::size_t limit_;
  Clock::duration window_;
  Now now_;
  std::deque<Clock::time_point> recent_;  // at most limit_ - 1 after note()
};

}  // namespace tavro::shell
