/*
 * Starts named, guarded threads in two ways: with std::thread, or with pthreads when a stack size
 * is asked for. Both run run_started, which names the thread and then runs the body inside
 * run_guarded. The pthread path passes a heap Start to the new thread, which takes ownership of
 * it.
 */
#include "guard/guarded_thread.h"

#include <memory>
#include <system_error>
#include <utility>

#include "guard/panic.h"

namespace tavro::guard {
namespace {

// What every started thread runs, whichever way it was made.
void run_started(const std::string& name, const std::function<void()>& body) {
  set_thread_name(name);
  run_guarded(body);
}

struct Start {
  std::string name;
  std::function<void()> body;
};

void* run_start(void* data) {
  // Owning it here frees the name and the body when the thread ends, whether or not the body
  // failed.
  const std::unique_ptr<Start> start(static_cast<Start*>(data));
  run_started(start->name, start->body);
  return nullptr;
}

}  // namespace

std::thread start_guarded_thread(std::string name, std::function<void()> body) {
  return std::thread([name = std::move(name), body = std::move(body)] { run_started(name, body); });
}

GuardedThread start_guarded_thread(std::string name, const ThreadOptions& options, std::function<void()> body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // A zero size keeps the system default and counts as no failure.
  int failed = options.stack_size > 0 ? pthread_attr_setstacksize(&attr, options.stack_size) : 0;
  auto start = std::make_unique<Start>(Start{std::move(name), std::move(body)});
  pthread_t thread;
  if (failed == 0) failed = pthread_create(&thread, &attr, run_start, start.get());
  pthread_attr_destroy(&attr);
  if (failed != 0) throw std::system_error(failed, std::generic_category(), "no thread could be started");
  // Released only after pthread_create succeeded; on any failure the unique_ptr still frees it as
  // the throw leaves.
  start.release();  // the thread owns it now
  return GuardedThread(thread);
}

GuardedThread::GuardedThread(GuardedThread&& other) noexcept
    : thread_(other.thread_), joinable_(std::exchange(other.joinable_, false)) {}

GuardedThread::~GuardedThread() { join(); }

void GuardedThread::join() {
  if (!joinable_) return;
  // Cleared before the join, so a second join() or the destructor after a join does nothing.
  joinable_ = false;
  pthread_join(thread_, nullptr);
}

}  // namespace tavro::guard
