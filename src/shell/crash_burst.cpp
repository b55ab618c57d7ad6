#include "shell/crash_burst.h"

#include <algorithm>
#include <utility>

namespace tavro::shell {

CrashBurst::CrashBurst(std::size_t limit, Clock::duration window, Now now)
    : limit_(std::max<std::size_t>(limit, 1)), window_(window), now_(std::move(now)) {}

bool CrashBurst::note() {
  const Clock::time_point at = now_();
  recent_.push_back(at);
  while (!recent_.empty() && at - recent_.front() > window_) recent_.pop_front();
  if (recent_.size() < limit_) return false;
  // Once it has said so, the count starts afresh.
  recent_.clear();
  return true;
}

}  // namespace tavro::shell
