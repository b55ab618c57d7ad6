/*
 * Tests for the twins cache: a local TwinsCache with a counting finder shows it recomputes only
 * when the length of either list changes, the process-wide twins_cached hands out copies of real
 * pairings, and a death test checks the rank order between the library lock and the cache's lock.
 * Steps within each test share their lists and cache and run in order, so every expected count is
 * cumulative.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/library_state.h"
#include "library/twins_cache.h"

namespace tavro::library {
namespace {

// Builds a library book with only the id, title and duration set, the three fields these tests
// pair on.
records::Book book(std::string id, std::string title, double dur) {
  records::Book b;
  b.id = std::move(id);
  b.title = std::move(title);
  b.dur = dur;
  return b;
}

pcbooks::PcBook pc_book(std::string id, std::string title, double dur) {
  pcbooks::PcBook b;
  b.id = std::move(id);
  b.title = std::move(title);
  b.dur = dur;
  return b;
}

// Counts computations and pairs each library book with the PC book at the
// same index, so a stale map is told apart from a fresh one.
struct CountingFinder {
  int* calls;
  // Pairs books index by index up to the shorter list, so books {L1, L2} with PC books {P1} give
  // {L1: P1}.
  twins::TwinsMap operator()(const std::vector<records::Book>& books,
                             const std::vector<pcbooks::PcBook>& pc_books) const {
    ++*calls;
    twins::TwinsMap m;
    for (std::size_t i = 0; i < books.size() && i < pc_books.size(); ++i) m[books[i].id] = pc_books[i].id;
    return m;
  }
};

// The cache looks only at list lengths. Renaming L1 to L9 at lengths 2 and 1 still gives {L1: P1}.
// L9 appears only once the PC list grows to 2, which forces the second computation and gives {L9:
// P1, L2: P2}.
TEST(TwinsCache, ComputesOnlyWhenAListLengthChanges) {
  int calls = 0;
  TwinsCache cache(CountingFinder{&calls});
  std::vector<records::Book> books = {book("L1", "A", 1), book("L2", "B", 1)};
  std::vector<pcbooks::PcBook> pcs = {pc_book("P1", "A", 1)};

  struct Step {
    const char* name;
    std::function<void()> change;
    int calls_after;
    twins::TwinsMap want;
  } steps[] = {
      {"first call computes", [] {}, 1, {{"L1", "P1"}}},
      {"same lengths reuse", [] {}, 1, {{"L1", "P1"}}},
      {"content change at the same lengths keeps the old pairing", [&] { books[0].id = "L9"; }, 1,
       {{"L1", "P1"}}},
      {"PC list grew by one", [&] { pcs.push_back(pc_book("P2", "B", 1)); }, 2, {{"L9", "P1"}, {"L2", "P2"}}},
      {"library shrank", [&] { books.pop_back(); }, 3, {{"L9", "P1"}}},
      {"both emptied", [&] { books.clear(); pcs.clear(); }, 4, {}},
      {"empty lists stay cached", [] {}, 4, {}},
  };
  // Each step's change runs before the lookup, so the expected map and call count describe the
  // state after that change.
  for (Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.change();
    EXPECT_EQ(cache.get(books, pcs), s.want);
    EXPECT_EQ(calls, s.calls_after);
  }
}

// The expected map shows Dune paired across different ids and durations, and Emma paired by equal
// id although its PC title and duration differ.
TEST(TwinsCache, ProcessWideCacheHandsOutCopiesOfRealPairings) {
  std::vector<records::Book> books = {book("/lib/Dune", "Dune", 3600), book("/lib/Emma", "Emma", 100)};
  std::vector<pcbooks::PcBook> pcs = {pc_book("p-dune", "Dune", 3500), pc_book("/lib/Emma", "Other", 5)};
  twins::TwinsMap first = twins_cached(books, pcs);
  EXPECT_EQ(first, (twins::TwinsMap{{"/lib/Dune", "p-dune"}, {"/lib/Emma", "/lib/Emma"}}));
  // Clearing the returned map must not touch the cached one, which the next call proves by still
  // giving two pairs.
  first.clear();
  // The caller's copy is its own; a same-length call still gives the pairing.
  books[0].title = "Something else";
  EXPECT_EQ(twins_cached(books, pcs).size(), 2u);
  // Lengths stayed 2 and 2 after the title change, so the cached pairing was reused. Adding p-x
  // forces a recompute that sees the new title, so Dune no longer pairs while Emma, matched by id,
  // still does.
  pcs.push_back(pc_book("p-x", "X", 1));
  EXPECT_EQ(twins_cached(books, pcs), (twins::TwinsMap{{"/lib/Emma", "/lib/Emma"}}));
}

// The order of base/lock_order.h holds for the real locks: the library
// lock may be held around the cache, never taken inside it.
TEST(TwinsCacheDeathTest, LibraryLockTakenInsideTheCacheAborts) {
  if (!base::kLockRankChecks) GTEST_SKIP() << "the check is compiled out of release builds";
  // The threadsafe style re-executes the test binary for the child rather than forking the current
  // process state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  LibraryState state{std::filesystem::path()};
  const std::vector<records::Book> books{book("/a", "A", 1)};
  const std::vector<pcbooks::PcBook> pc_books{pc_book("p", "A", 1)};
  {
    // Holding the library lock around a cache lookup is the allowed order and must not abort.
    auto locked = state.lock();
    EXPECT_EQ(TwinsCache().get(books, pc_books).size(), 1u);
  }
  // This finder takes the library lock while the cache is computing. The rank check must turn that
  // into an abort whose message names both locks and the library lock's rank.
  TwinsCache reaching_back([&](const auto&, const auto&) {
    auto locked = state.lock();
    return twins::TwinsMap{};
  });
  EXPECT_DEATH(reaching_back.get(books, pc_books),
               "taking \"LibraryState\" \\(rank 100\\) while holding \"twins cache\"");
}

}  // namespace
}  // namespace tavro::library
