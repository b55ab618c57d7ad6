#include "base/ranked_mutex.h"

#include <cstdio>
#include <cstdlib>

namespace tavro::base {
namespace {

// The ranked mutexes this thread holds, in the order taken. A fixed array:
// the check must not allocate, since it runs inside every lock().
struct Held {
  const RankedMutex* locks[RankedMutex::kMaxHeld] = {};
  std::size_t count = 0;
};

thread_local Held held;

[[noreturn]] void die(const char* what, const RankedMutex& taking, const RankedMutex* holding) {
  if (holding) {
    std::fprintf(stderr, "lock order: %s \"%s\" (rank %d) while holding \"%s\" (rank %d)\n", what,
                 taking.name(), taking.rank(), holding->name(), holding->rank());
  } else {
    std::fprintf(stderr, "lock order: %s \"%s\" (rank %d)\n", what, taking.name(), taking.rank());
  }
  std::fflush(stderr);
  std::abort();
}

// Before a lock: every held lock must rank strictly lower.
void check_before(const RankedMutex& taking) {
  for (std::size_t i = 0; i < held.count; ++i) {
    const RankedMutex* h = held.locks[i];
    if (h == &taking) die("taking", taking, h);
    if (h->rank() >= taking.rank()) die("taking", taking, h);
  }
  if (held.count == RankedMutex::kMaxHeld) die("too many locks held when taking", taking, nullptr);
}

void note_taken(const RankedMutex& taken) { held.locks[held.count++] = &taken; }

// Locks may be released in any order.
void note_released(const RankedMutex& released) {
  for (std::size_t i = held.count; i-- > 0;) {
    if (held.locks[i] != &released) continue;
    for (std::size_t j = i + 1; j < held.count; ++j) held.locks[j - 1] = held.locks[j];
    --held.count;
    return;
  }
  die("releasing a lock not held:", released, nullptr);
}

}  // namespace

void RankedMutex::lock() {
  if constexpr (kLockRankChecks) check_before(*this);
  mutex_.lock();
  if constexpr (kLockRankChecks) note_taken(*this);
}

bool RankedMutex::try_lock() {
  if constexpr (kLockRankChecks) check_before(*this);
  if (!mutex_.try_lock()) return false;
  if constexpr (kLockRankChecks) note_taken(*this);
  return true;
}

void RankedMutex::unlock() {
  if constexpr (kLockRankChecks) note_released(*this);
  mutex_.unlock();
}

}  // namespace tavro::base
