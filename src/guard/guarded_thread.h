#pragma once
// start_guarded_thread: the one way the program starts a thread. The new
// thread takes `name` (set_thread_name) and runs `body` inside run_guarded,
// so a failure ends that thread alone and is reported as a panic.
// A thread that needs more stack than the system's default is started with
// ThreadOptions and comes back as a GuardedThread; it is named and guarded
// the same way.
// Thread rules: call from any thread. Throws std::system_error when the
// system refuses another thread, as std::thread does; the caller joins or
// detaches the std::thread it gets, and a GuardedThread is always waited for.

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace tavro::guard {

std::thread start_guarded_thread(std::string name, std::function<void()> body);

struct ThreadOptions {
  // The least size of the new thread's stack in bytes; std::thread cannot
  // ask for one, so such a thread is a GuardedThread.
  std::size_t stack_size = 0;
};

// A thread started with options. Move-only; whoever holds it last waits
// for the thread, by join() or else on destruction.
class GuardedThread {
 public:
  GuardedThread(GuardedThread&& other) noexcept;
  GuardedThread& operator=(GuardedThread&&) = delete;
  ~GuardedThread();

  void join();

 private:
  friend GuardedThread start_guarded_thread(std::string name, const ThreadOptions& options,
                                            std::function<void()> body);
  explicit GuardedThread(pthread_t thread) : thread_(thread), joinable_(true) {}

  pthread_t thread_;
  bool joinable_;
};

GuardedThread start_guarded_thread(std::string name, const ThreadOptions& options, std::function<void()> body);

}  // namespace tavro::guard
