// UniqueFd: the sole owner of one open file descriptor, closed when its owner
// goes, so no path out of a function can leak one; and writing all of a
// buffer to a descriptor.
//
// A plain move-only value; one owner, one thread at a time.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/status.h"

namespace tavro {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  bool valid() const { return fd_ >= 0; }
  int get() const { return fd_; }

  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }

  // Closes the held descriptor, if any, and holds `fd` instead.
  void reset(int fd = -1);

  // Closes now and says whether the close succeeded: the last error of a
  // write may only show here. The descriptor is gone either way.
  Status close();

 private:
  int fd_ = -1;
};

// Writes every byte of `bytes` to `fd`, going on after interrupted and short
// writes. 0 when all went out; else the errno that stopped it (EIO when the
// system wrote nothing and gave no error).
int write_all(int fd, std::string_view bytes);

}  // namespace tavro
