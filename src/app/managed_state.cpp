#include "app/managed_state.h"

#include <mutex>

#include "base/no_destructor.h"

namespace tavro::app {
namespace {

struct Registry {
  std::mutex mutex;
  std::shared_ptr<library::LibraryState> state;  // guarded by mutex
};

// Never destroyed: worker threads may still ask for it while the process ends.
Registry& registry() {
  static NoDestructor<Registry> kept;
  return *kept;
}

}  // namespace

void register_library_state(std::shared_ptr<library::LibraryState> state) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (!r.state) r.state = std::move(state);
}

std::shared_ptr<library::LibraryState> managed_library_state() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.state;
}

}  // namespace tavro::app
