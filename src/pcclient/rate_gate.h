// RateGate: lets at most one claim per key through in each gap on the
// monotonic clock, noting the time of each claim let through. The client
// has three: re-discovery, place pushes (one key per PC book) and the places
// sync's list refresh.
//
// Thread rules: claim may be called from any thread; the gate's ranked lock
// is held only inside claim (and across `always`).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/ranked_mutex.h"

namespace tavro::pcclient {

class RateGate {
 public:
  using Clock = std::chrono::steady_clock;
  // Whether a claim exactly one gap after the last is let through.
  enum class Edge { kOpenAtGap, kOpenPastGap };

  RateGate(int rank, const char* name, Clock::duration gap, Edge edge) : mutex_(rank, name), gap_(gap), edge_(edge) {}
  RateGate(const RateGate&) = delete;
  RateGate& operator=(const RateGate&) = delete;

  // True, noting `now` for `key`, when no claim for `key` was let through
  // within the gap (or ever), or when `always` (called under the gate's
  // lock) says so.
  bool claim(Clock::time_point now, std::string_view key = {}, const std::function<bool()>& always = {});

 private:
  base::RankedMutex mutex_;
  const Clock::duration gap_;
  const Edge edge_;
  std::map<std::string, Clock::time_point, std::less<>> last_;  // guarded by mutex_
};

}  // namespace tavro::pcclient
