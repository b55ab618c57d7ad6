#include "pcclient/client_threads.h"

#include "guard/panic.h"

namespace tavro::pcclient {

bool ClientThreads::start(std::string name, std::function<void()> body) {
  std::vector<Running> ended;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    for (auto it = running_.begin(); it != running_.end();) {
      if (it->ended->load()) {
        ended.push_back(std::move(*it));
        it = running_.erase(it);
      } else {
        ++it;
      }
    }
    auto flag = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([name = std::move(name), body = std::move(body), flag] {
      guard::set_thread_name(name);
      guard::run_guarded(body);
      flag->store(true);
    });
    running_.push_back({std::move(thread), std::move(flag)});
  }
  // Past their last act already: these joins do not wait.
  for (Running& r : ended) r.thread.join();
  return true;
}

bool ClientThreads::wait_for(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, duration, [this] { return stopping_; });
}

bool ClientThreads::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void ClientThreads::stop() {
  std::vector<Running> running;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    running.swap(running_);
  }
  wake_.notify_all();
  for (Running& r : running) {
    if (r.thread.get_id() == std::this_thread::get_id()) {
      r.thread.detach();
    } else {
      r.thread.join();
    }
  }
}

}  // namespace tavro::pcclient
