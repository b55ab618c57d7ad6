/*
 * Posted tasks go into one mutex-guarded queue shared by detached guarded threads: post appends
 * and wakes one thread, and each thread's work loop takes tasks from the front forever.
 */
#include "shell/task_pool.h"

#include <algorithm>
#include <thread>

#include "base/no_destructor.h"
#include "guard/guarded_thread.h"

namespace tavro::shell {

TaskPool::TaskPool(std::string name, std::size_t threads) : name_(std::move(name)) {
  // A count of zero still makes one thread, so posted tasks always run.
  for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i) {
    guard::start_guarded_thread(name_ + "-" + std::to_string(i), [this] { work(); }).detach();
  }
}

void TaskPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void TaskPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      // The predicate covers spurious wakeups and a wake whose task another thread already took.
      ready_.wait(lock, [this] { return !queue_.empty(); });
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    guard::run_guarded(task);
  }
}

TaskPool& worker_pool() {
  // hardware_concurrency may return 0; the max keeps at least two workers.
  static NoDestructor<TaskPool> pool("worker", std::max(2u, std::thread::hardware_concurrency()));
  return *pool;
}

TaskPool& blocking_pool() {
  // Blocking work waits on disks and sockets, not on the processor.
  static NoDestructor<TaskPool> pool("blocking", kBlockingPoolThreads);
  return *pool;
}

}  // namespace tavro::shell
