#include "media/sparse_fetch.h"

#include <algorithm>

namespace tavro::media {

bool SparseFetch::need(std::uint64_t from, std::uint64_t to) {
  to = std::min<std::uint64_t>(to, image_.size());
  std::uint64_t at = from;
  while (ok_ && at < to) {
    // The first loaded interval that ends after `at`.
    auto it = std::upper_bound(loaded_.begin(), loaded_.end(), at,
                               [](std::uint64_t v, const auto& iv) { return v < iv.second; });
    if (it != loaded_.end() && it->first <= at) {
      at = it->second;
      continue;
    }
    // Missing from `at` up to the next loaded interval (or the wanted end,
    // stretched by the read-ahead).
    const std::uint64_t next_loaded = it != loaded_.end() ? it->first : image_.size();
    const std::uint64_t end = std::min(next_loaded, std::max<std::uint64_t>(to, at + read_ahead_));
    fetch(at, std::min<std::uint64_t>(end, image_.size()));
    at = end;
  }
  return ok_;
}

void SparseFetch::fetch(std::uint64_t from, std::uint64_t to) {
  if (from >= to) return;
  if (!file_.read_exact(base_ + from, image_.subspan(from, to - from))) {
    ok_ = false;
    return;
  }
  // Insert and merge with neighbours that touch.
  auto it = std::lower_bound(loaded_.begin(), loaded_.end(), std::pair{from, to});
  it = loaded_.insert(it, {from, to});
  if (it != loaded_.begin() && std::prev(it)->second >= it->first) {
    std::prev(it)->second = std::max(std::prev(it)->second, it->second);
    it = std::prev(loaded_.erase(it));
  }
  while (std::next(it) != loaded_.end() && std::next(it)->first <= it->second) {
    it->second = std::max(it->second, std::next(it)->second);
    loaded_.erase(std::next(it));
  }
}

}  // namespace tavro::media
