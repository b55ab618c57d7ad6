#pragma once
// The program's analogue of a panic: a failure that ends only the thread (or
// task) it happens on and is reported once through the process-wide panic hook.
// `run_guarded` is the one guard every thread body and pool task runs inside
// (threads start through start_guarded_thread, guard/guarded_thread.h);
// nothing thrown ever crosses a thread boundary.
// Thread rules: every function here may be called from any thread. The hook is
// process-wide; it is replaced by `set_panic_hook` and never destroyed.

#include <functional>
#include <source_location>
#include <stdexcept>
#include <string>

namespace tavro::guard {

struct PanicInfo {
  std::string thread;     // the thread's name, "<unnamed>" when it has none
  std::string location;   // "file:line:column"
  std::string message;    // empty when the failure carried no text
  std::string backtrace;  // the failing thread's stack, one frame a line
};

// Thrown to fail deliberately; remembers where and the stack at that point.
class Panic : public std::runtime_error {
 public:
  explicit Panic(const std::string& message,
                 std::source_location where = std::source_location::current());
  const std::string& location() const { return location_; }
  const std::string& backtrace() const { return backtrace_; }

 private:
  std::string location_;
  std::string backtrace_;
};

using PanicHook = std::function<void(const PanicInfo&)>;

// The hook in place now; at start the default one, which writes to stderr.
PanicHook current_panic_hook();
void set_panic_hook(PanicHook hook);
// The default hook's text: "thread '<name>' panicked at <location>:\n<message>".
void write_panic_to_stderr(const PanicInfo& info);
void report_panic(const PanicInfo& info);

std::string capture_backtrace();
std::string format_location(const std::source_location& where);
// Names the calling thread for panic reports (and for the system, cut to 15 bytes).
// Never on the process's first thread: its system name is the process's
// name in ps, top and every system monitor.
void set_thread_name(const std::string& name);
// Names the calling thread for panic reports only; the system's name stays.
void set_report_name(const std::string& name);
std::string thread_name();

// Makes std::terminate report a panic before the process aborts.
void install_terminate_reporter();

// Reports the exception being handled as a panic; for a catch block that
// also has its own clean-up to do. `where` stands for the failure's place when
// the exception carries none.
void report_current_exception(const std::source_location& where) noexcept;

// Runs `body`; any exception is reported as a panic and swallowed.
// Returns false when the body failed.
template <class F>
bool run_guarded(F&& body, std::source_location where = std::source_location::current()) noexcept {
  try {
    body();
    return true;
  } catch (...) {
    report_current_exception(where);
    return false;
  }
}

}  // namespace tavro::guard
