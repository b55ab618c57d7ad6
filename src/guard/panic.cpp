/*
 * Gathers a failure into a PanicInfo and hands it to one process-wide hook, which sits in a slot
 * guarded by a mutex and never destroyed. report_current_exception rethrows the exception in hand
 * to sort it. A Panic brings the place and stack it captured when it was thrown; anything else
 * gets `where` and the stack as it is at report time. The terminate handler reports this way, or
 * with its own text when no exception is active, and then aborts.
 */
#include "guard/panic.h"

#include <execinfo.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "base/no_destructor.h"

namespace tavro::guard {
namespace {

struct HookSlot {
  std::mutex mutex;
  PanicHook hook = write_panic_to_stderr;
};

// Never destroyed: detached threads may panic while the process exits.
HookSlot& slot() {
  static NoDestructor<HookSlot> s;
  return *s;
}

// Each thread has its own name; an empty one is reported as "<unnamed>".
thread_local std::string tls_thread_name;

}  // namespace

Panic::Panic(const std::string& message, std::source_location where)
    : std::runtime_error(message), location_(format_location(where)), backtrace_(capture_backtrace()) {}

std::string format_location(const std::source_location& where) {
  return std::string(where.file_name()) + ":" + std::to_string(where.line()) + ":" +
         std::to_string(where.column());
}

std::string capture_backtrace() {
  void* frames[64];
  // At most 64 frames are kept; a deeper stack is cut.
  int n = ::backtrace(frames, 64);
  char** names = ::backtrace_symbols(frames, n);
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (!out.empty()) out += '\n';
    out += std::to_string(i) + ": ";
    out += names ? names[i] : "?";
  }
  // backtrace_symbols returns one malloc'd block that is freed once; when it returns null, each
  // frame shows as "?".
  std::free(names);
  return out;
}

void set_thread_name(const std::string& name) {
  tls_thread_name = name;
  ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}

void set_report_name(const std::string& name) { tls_thread_name = name; }

std::string thread_name() { return tls_thread_name.empty() ? "<unnamed>" : tls_thread_name; }

PanicHook current_panic_hook() {
  std::lock_guard lock(slot().mutex);
  return slot().hook;
}

void set_panic_hook(PanicHook hook) {
  std::lock_guard lock(slot().mutex);
  slot().hook = std::move(hook);
}

void write_panic_to_stderr(const PanicInfo& info) {
  std::string text = "thread '" + info.thread + "' panicked at " + info.location + ":\n" + info.message + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void report_panic(const PanicInfo& info) {
  // The hook is copied out under the lock and called outside it, so a hook may call set_panic_hook
  // without a deadlock.
  PanicHook hook = current_panic_hook();
  // An empty hook, set through set_panic_hook, turns reporting off.
  if (!hook) return;
  try {
    hook(info);
  } catch (...) {
    // A hook that fails must not turn one panic into two.
  }
}

void report_current_exception(const std::source_location& where) noexcept {
  try {
    PanicInfo info;
    info.thread = thread_name();
    try {
      // Rethrowing the handled exception lets the catch clauses sort it by type, with Panic tried
      // before std::exception.
      throw;
    } catch (const Panic& p) {
      info.location = p.location();
      info.message = p.what();
      info.backtrace = p.backtrace();
    } catch (const std::exception& e) {
      info.location = format_location(where);
      info.message = e.what();
      info.backtrace = capture_backtrace();
    } catch (...) {
      info.location = format_location(where);
      info.message = "unknown exception";
      info.backtrace = capture_backtrace();
    }
    report_panic(info);
  } catch (...) {
  }
}

void install_terminate_reporter() {
  std::set_terminate([] {
    // The place reported is the handler's own, because terminate gives no caller's location.
    if (std::current_exception()) {
      report_current_exception(std::source_location::current());
    } else {
      PanicInfo info{thread_name(), format_location(std::source_location::current()),
                     "terminate called without an active exception", capture_backtrace()};
      report_panic(info);
    }
    std::abort();
  });
}

}  // namespace tavro::guard
