#include "pcclient/client_threads.h"

#include <algorithm>

#include "guard/guarded_thread.h"
#include "guard/panic.h"

namespace tavro::pcclient {

bool ClientThreads::start(std::string name, std::function<void()> body) {
  // Held while the thread is made and listed, so a thread that ends at once
  // finds itself listed.
  std::lock_guard lock(mutex_);
  if (stopping_) return false;
  running_.push_back(guard::start_guarded_thread(std::move(name), [this, body = std::move(body)]() mutable {
    // Guarded here too, so that finished() runs whatever the body does.
    guard::run_guarded(body);
    // What the body holds goes before the thread lets go of this object.
    body = nullptr;
    finished();
  }));
  return true;
}

void ClientThreads::finished() {
  std::lock_guard lock(mutex_);
  const auto self = std::find_if(running_.begin(), running_.end(),
                                 [](const std::thread& t) { return t.get_id() == std::this_thread::get_id(); });
  // Not listed: stop() has taken the list and joins this thread.
  if (self == running_.end()) return;
  self->detach();
  running_.erase(self);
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
  std::vector<std::thread> running;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    running.swap(running_);
  }
  wake_.notify_all();
  for (std::thread& t : running) {
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();
    } else {
      t.join();
    }
  }
}

}  // namespace tavro::pcclient
