// NoDestructor<T>: holds a T that is built in place and never destroyed, for
// the process-wide singletons. The program ends by _exit while detached
// threads may still use them, so none may be torn down by static
// destructors. Declare it as a function-local static: the language then
// builds it once, thread-safely, on first use.
//
//   TaskPool& worker_pool() {
//     static NoDestructor<TaskPool> pool("worker", 4);
//     return *pool;
//   }
//
// Thread rules: those of T; the holder adds none.
#pragma once

#include <new>
#include <utility>

namespace tavro {

template <class T>
class NoDestructor {
 public:
  template <class... Args>
  explicit NoDestructor(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  NoDestructor(const NoDestructor&) = delete;
  NoDestructor& operator=(const NoDestructor&) = delete;
  ~NoDestructor() = default;  // leaves T alone on purpose

  T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* get() const { return std::launder(reinterpret_cast<const T*>(storage_)); }
  T& operator*() { return *get(); }
  const T& operator*() const { return *get(); }
  T* operator->() { return get(); }
  const T* operator->() const { return get(); }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace tavro
