// The twins cache: the pairing of library books with their twins on the PC
// (find_twins), kept with the lengths of the two lists it was computed from
// and computed again only when one of those lengths changes. A list that
// changed in content but not in length keeps the old pairing.
//
// Thread rules: the cache's lock is held for the whole of a lookup,
// computation included, so concurrent callers wait for one computation.
// It may be taken while the LibraryState lock is held and nothing is taken
// under it: the innermost lock of base/lock_order.h. The map is only ever
// handed out as a copy.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "base/ranked_mutex.h"
#include "base/lock_order.h"
#include "pcbooks/pc_book.h"
#include "records/book.h"
#include "twins/twins.h"

namespace tavro::library {

class TwinsCache {
 public:
  using Finder = std::function<twins::TwinsMap(const std::vector<records::Book>&,
                                               const std::vector<pcbooks::PcBook>&)>;

  // `find` defaults to find_twins.
  explicit TwinsCache(Finder find = {});

  twins::TwinsMap get(const std::vector<records::Book>& books,
                      const std::vector<pcbooks::PcBook>& pc_books);

 private:
  base::RankedMutex mutex_{base::kTwinsCacheRank, "twins cache"};
  Finder find_;                            // fixed at construction
  std::optional<twins::TwinsMap> map_;     // guarded by mutex_
  std::uint64_t book_count_ = 0;           // guarded by mutex_
  std::uint64_t pc_book_count_ = 0;        // guarded by mutex_
};

// The process-wide cache (empty at start, never destroyed).
twins::TwinsMap twins_cached(const std::vector<records::Book>& books,
                             const std::vector<pcbooks::PcBook>& pc_books);

}  // namespace tavro::library
