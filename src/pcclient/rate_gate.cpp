/*
 * Lets a claim through when its key's last noted time is a gap old or absent, or `always` forces
 * it, then notes the new time.
 */
#include "pcclient/rate_gate.h"

#include <mutex>

namespace tavro::pcclient {

bool RateGate::claim(Clock::time_point now, std::string_view key, const std::function<bool()>& always) {
  std::lock_guard lock(mutex_);
  const bool forced = always && always();
  const auto last = last_.find(key);
  if (!forced && last != last_.end()) {
    const Clock::duration since = now - last->second;
    // At exactly one gap since, kOpenAtGap lets the claim through and kOpenPastGap refuses it.
    if (edge_ == Edge::kOpenAtGap ? since < gap_ : since <= gap_) return false;
  }
  last_.insert_or_assign(std::string(key), now);
  return true;
}

}  // namespace tavro::pcclient
