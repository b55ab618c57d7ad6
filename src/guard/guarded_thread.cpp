#include "guard/guarded_thread.h"

#include "guard/panic.h"

namespace tavro::guard {

std::thread start_guarded_thread(std::string name, std::function<void()> body) {
  return std::thread([name = std::move(name), body = std::move(body)] {
    set_thread_name(name);
    run_guarded(body);
  });
}

}  // namespace tavro::guard
