#pragma once
// TaskPool: a fixed set of detached threads that run posted tasks in order of
// arrival. Every task runs inside `run_guarded`, so a failing task is reported
// as a panic and the thread goes on with the next one.
// The two process-wide pools, `worker_pool()` for command tasks and
// `blocking_pool()` for their blocking file and network work, are made on first
// use and never destroyed, because the process ends by `_exit` while they run.
// Thread rules: `post` and `run_blocking` may be called from any thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include "guard/panic.h"

namespace tavro::shell {

class TaskPool {
 public:
  TaskPool(std::string name, std::size_t threads);
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void post(std::function<void()> task);

 private:
  void work();

  std::string name_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;  // guarded by mutex_
};

// The threads of `blocking_pool()`.
inline constexpr std::size_t kBlockingPoolThreads = 16;

TaskPool& worker_pool();
TaskPool& blocking_pool();

// Runs `work` on the blocking pool and waits for it. Returns nothing when the
// work panicked (the panic is reported there). Never call from a blocking-pool
// thread: the pool could be waiting on itself.
template <class F>
auto run_blocking(F work) -> std::optional<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  auto promise = std::make_shared<std::promise<std::optional<R>>>();
  auto result = promise->get_future();
  blocking_pool().post([promise, work = std::move(work)]() mutable {
    std::optional<R> value;
    guard::run_guarded([&] { value.emplace(work()); });
    promise->set_value(std::move(value));
  });
  return result.get();
}

}  // namespace tavro::shell
