#pragma once
// start_guarded_thread: the one way the program starts a thread. The new
// thread takes `name` (set_thread_name) and runs `body` inside run_guarded,
// so a failure ends that thread alone and is reported as a panic.
// Thread rules: call from any thread. Throws std::system_error when the
// system refuses another thread, as std::thread does; the caller joins or
// detaches what it gets.

#include <functional>
#include <string>
#include <thread>

namespace tavro::guard {

std::thread start_guarded_thread(std::string name, std::function<void()> body);

}  // namespace tavro::guard
