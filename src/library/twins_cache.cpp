/*
 * Holds one pairing of library books with PC books and computes it again through the finder only
 * when either list's length differs from the length recorded at the last computation; twins_cached
 * sends its callers to one shared instance.
 */
#include "library/twins_cache.h"

#include <utility>

#include "base/no_destructor.h"

namespace tavro::library {

TwinsCache::TwinsCache(Finder find) : find_(std::move(find)) {
  if (!find_) {
    find_ = [](const std::vector<records::Book>& books, const std::vector<pcbooks::PcBook>& pc_books) {
      return twins::find_twins(books, pc_books);
    };
  }
}

twins::TwinsMap TwinsCache::get(const std::vector<records::Book>& books,
                                const std::vector<pcbooks::PcBook>& pc_books) {
  std::lock_guard lock(mutex_);
  // An empty map_ forces the first computation; after that, equal lengths return a copy of the old
  // map even when the contents changed.
  if (map_ && book_count_ == books.size() && pc_book_count_ == pc_books.size()) return *map_;
  map_ = find_(books, pc_books);
  book_count_ = books.size();
  pc_book_count_ = pc_books.size();
  return *map_;
}

twins::TwinsMap twins_cached(const std::vector<records::Book>& books,
                             const std::vector<pcbooks::PcBook>& pc_books) {
  // Never destroyed: detached threads may still look it up during exit.
  static NoDestructor<TwinsCache> cache;
  return cache->get(books, pc_books);
}

}  // namespace tavro::library
