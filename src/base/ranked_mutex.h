// RankedMutex: a mutex with a place in the program's lock order. A thread
// may take it only while every ranked mutex it already holds has a lower
// rank; debug builds check this on every lock() and abort with a message
// naming both locks on an inversion (or on a second lock() of one mutex by
// the same thread), so a wrong order fails in the first test that takes it
// rather than as a rare deadlock. Release builds (NDEBUG) keep only the
// plain mutex.
//
// Unranked mutexes are not tracked; the order itself is written once, in
// base/lock_order.h. A thread holds at most kMaxHeld ranked mutexes at once.
// Meets the Lockable requirements, so std::lock_guard and std::unique_lock
// work with it; not for std::condition_variable (use
// condition_variable_any).
#pragma once

#include <cstddef>
#include <mutex>

namespace tavro::base {

#ifdef NDEBUG
inline constexpr bool kLockRankChecks = false;
#else
inline constexpr bool kLockRankChecks = true;
#endif

class RankedMutex {
 public:
  static constexpr std::size_t kMaxHeld = 16;

  // `name` is a literal, shown in the abort message.
  constexpr RankedMutex(int rank, const char* name) : rank_(rank), name_(name) {}
  RankedMutex(const RankedMutex&) = delete;
  RankedMutex& operator=(const RankedMutex&) = delete;

  void lock();
  bool try_lock();
  void unlock();

  int rank() const { return rank_; }
  const char* name() const { return name_; }

 private:
  std::mutex mutex_;
  const int rank_;
  const char* const name_;
};

}  // namespace tavro::base
