// ClientThreads: the threads one PC client starts, and their end.
//
// Every thread is named and runs its body inside the panic guard, so a
// failure ends that thread alone and is reported. stop() asks every thread
// to end, wakes those waiting in wait_for and joins every one still running;
// a body must give up at the next point where wait_for or stopping() says
// so. A thread whose body has ended lets go of itself (it is detached and
// leaves the list), so short-lived threads neither pile up nor stay behind
// unjoined when the process ends.
//
// Thread rules: every member may be called from any thread; stop() called
// from one of these threads leaves that one to finish on its own.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavro::pcclient {

class ClientThreads {
 public:
  ClientThreads() = default;
  ClientThreads(const ClientThreads&) = delete;
  ClientThreads& operator=(const ClientThreads&) = delete;
  ~ClientThreads() { stop(); }

  // False, with nothing started, once stop() has been called.
  bool start(std::string name, std::function<void()> body);

  // Sleeps for `duration`; false as soon as stop() is called (or already was).
  bool wait_for(std::chrono::milliseconds duration);
  bool stopping() const;

  void stop();

 private:
  // Called by a thread as its last act.
  void finished();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;             // guarded by mutex_
  std::vector<std::thread> running_;  // guarded by mutex_
};

}  // namespace tavro::pcclient
