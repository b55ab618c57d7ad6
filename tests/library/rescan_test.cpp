/*
 * Tests the background rescan. start_rescan runs a ScanFunction on its own thread, and the result
 * is installed into the shared LibraryState. ScanState reports progress, a revision, the book
 * count and an error text. Most tests start a rescan and wait until running is false, either with
 * the real scanner over temporary folders or with a lambda passed as the scanner. That lambda is
 * often held on a promise, so a change can be made while it runs. Also covered: books and known
 * entries of a missing root, dropped second requests, roots changed mid-run, failed saves, foreign
 * places and root validation.
 */
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "guard/panic.h"
#include "json/writer.h"
#include "library/rescan.h"
#include "library_fixture.h"

namespace tavro::library {
namespace {

namespace fs = std::filesystem;
using fixtures::TempFolder;
using testing::wait_idle;

// With the default empty ScanFunction the roots' real folders are scanned. EXPECT rather than
// ASSERT lets a refused start still reach the wait.
ScanState rescan_and_wait(const std::shared_ptr<LibraryState>& state, ScanFunction scan = {}) {
  EXPECT_TRUE(start_rescan(state, std::move(scan)));
  return wait_idle(*state);
}

// Ids in list order, which the comparisons depend on.
std::vector<std::string> book_ids(LibraryState& state) {
  auto locked = state.lock();
  std::vector<std::string> ids;
  for (const records::Book& b : locked->books) ids.push_back(b.id);
  return ids;
}

std::set<std::string> known_keys(LibraryState& state) {
  auto locked = state.lock();
  std::set<std::string> keys;
  for (const auto& [k, v] : locked->known) keys.insert(k);
  return keys;
}

// A library of real folders, scanned by the real scanner and probe.
struct Library {
  TempFolder dir;
  std::shared_ptr<LibraryState> state;

  // The data folder is created before the state is loaded from it.
  Library() {
    fs::create_directories(dir.path() / "data");
    state = testing::empty_state(dir.path() / "data");
  }
  std::string root(const char* name) const { return (dir / name).string(); }
  void add_root(const char* name) { state->lock()->settings.roots.push_back(root(name)); }
  // An audio file the probe cannot read: a book file with empty facts.
  void audio(const std::string& rel, std::size_t size = 10) {
    fixtures::write_file(dir.path() / rel, std::string(size, 'x'));
  }
  // A scanned book's id is the full path of its folder.
  std::string id(const std::string& rel) const { return (dir / rel).string(); }
  void move(const char* from, const char* to) { fs::rename(dir.path() / from, dir.path() / to); }
};

// A root matches when the path equals it or continues past a separator. '\\' and '/' count alike,
// and a trailing separator on the root is allowed. Letters must match in case, and an empty root
// matches nothing.
TEST(LiesUnderRoot, RootEndsAtASeparator) {
  struct Row {
    const char* path;
    const char* root;
    bool under;
  } rows[] = {
      {"D:/Audio/Title", "D:\\Audio", true},
      {"D:\\Audio\\Title", "D:\\Audio", true},
      {"D:/Audio", "D:\\Audio", true},
      {"D:/Audiobooks/Title", "D:\\Audio", false},
      {"D:/Audio2", "D:\\Audio", false},
      {"D:/Audio/Title", "D:\\Audio\\", true},
      {"D:/Title", "D:\\", true},
      {"E:/Title", "D:\\", false},
      {"d:/audio/Title", "D:\\Audio", false},
      {"/srv/a/b.mp3", "/srv/a", true},
      {"/srv/ab.mp3", "/srv/a", false},
      {"/srv", "/srv/a", false},
      {"/srv/a", "", false},
      {"", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path) + " under " + row.root);
    EXPECT_EQ(lies_under_root(row.path, row.root), row.under);
  }
}

// Matching books keep the books' own order, not the order of the roots; no roots give no books.
TEST(LiesUnderRoot, BooksUnderRootsKeepListOrder) {
  std::vector<records::Book> books;
  for (const char* dir : {"F:/Audio/Z", "D:/Audiobooks/X", "E:/Books/Y", "D:/Audio/W", "D:/Audio"}) {
    records::Book b;
    b.id = dir;
    b.dir = dir;
    books.push_back(b);
  }
  std::vector<std::string> got;
  for (const records::Book& b : books_under_roots(books, {"D:\\Audio", "F:\\Audio"})) got.push_back(b.id);
  EXPECT_EQ(got, (std::vector<std::string>{"F:/Audio/Z", "D:/Audio/W", "D:/Audio"}));
  EXPECT_TRUE(books_under_roots(books, {}).empty());
}

// The steps run in order on one Library with a rescan after each, so every step starts from the
// state the previous one left.
TEST(Rescan, MissingRootKeepsItsBooksUntilItIsBack) {
  Library lib;
  lib.add_root("Audio");
  lib.add_root("Audiobooks");
  lib.audio("Audio/Kept/01.mp3");
  lib.audio("Audiobooks/Present/01.mp3");
  lib.audio("Audiobooks/Gone/01.mp3");
  const std::string kept = lib.id("Audio/Kept");
  const std::string present = lib.id("Audiobooks/Present");
  const std::string gone = lib.id("Audiobooks/Gone");
  // The error text is kNotFoundRightNow followed by the missing root's path.
  const std::string missing_error = std::string(kNotFoundRightNow) + lib.root("Audio");

  // ids is the exact order expected: books found are sorted by folder under the root, and books
  // kept for a missing root follow them. Once Audio is back, its book sorts in again.
  struct Step {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> ids;
    std::string error;
  } steps[] = {
      {"both present (sorted by folder under the root)", [] {}, {gone, kept, present}, ""},
      {"Audio unplugged, a book of Audiobooks removed",
       [&] {
         lib.move("Audio", "Audio.away");
         fs::remove_all(lib.dir.path() / "Audiobooks/Gone");
       },
       {present, kept},
       missing_error},
      {"still unplugged: nothing multiplies", [] {}, {present, kept}, missing_error},
      {"and again", [] {}, {present, kept}, missing_error},
      {"Audio back", [&] { lib.move("Audio.away", "Audio"); }, {kept, present}, ""},
  };
  // rev rises by one with every rescan that installs a list, whether or not a root is missing.
  std::uint64_t rev = 0;
  for (Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.change();
    const ScanState scan = rescan_and_wait(lib.state);
    EXPECT_EQ(book_ids(*lib.state), s.ids);
    EXPECT_EQ(scan.error, s.error);
    EXPECT_EQ(scan.books, s.ids.size());
    EXPECT_EQ(scan.rev, ++rev);
    EXPECT_FALSE(scan.running);
    // The known map holds the files of exactly the listed books.
    std::set<std::string> want_keys;
    // Each book holds one file, 01.mp3, so its known key is the id plus "/01.mp3".
    for (const std::string& id : s.ids) want_keys.insert(id + "/01.mp3");
    EXPECT_EQ(known_keys(*lib.state), want_keys);
    // library.json holds the installed list.
    auto locked = lib.state->lock();
    // The file on disk equals the installed list, so it is rewritten after every rescan.
    EXPECT_EQ(fixtures::read_text(lib.dir.path() / "data/library.json"), records::write_books(locked->books));
  }
}

// A library.json that cannot be written: the new list is still installed, and
// the person hears of it through `error`, after any missing folders; the
// failed saves also reach standard error.
TEST(Rescan, FailedLibrarySaveIsShownInTheError) {
  Library lib;
  lib.add_root("Audio");
  lib.add_root("Gone");
  lib.audio("Audio/Present/01.mp3");
  // A book under the missing root Gone, which the rescan keeps.
  lib.state->lock()->books = {testing::two_file_book(lib.id("Gone/Kept"))};
  // A folder in the way stops the rename, for root as well.
  fixtures::write_file(lib.dir.path() / "data/library.json/keep", "x");

  ::testing::internal::CaptureStderr();
  // Standard error is captured around the rescan so the logged line can be checked.
  const ScanState scan = rescan_and_wait(lib.state);
  const std::string logged = ::testing::internal::GetCapturedStderr();
  const std::string missing = std::string(kNotFoundRightNow) + lib.root("Gone");
  // Missing roots come first; then, after "; ", kLibraryNotSaved followed by the reason. The + 2
  // below counts that separator.
  EXPECT_TRUE(scan.error.starts_with(missing + "; " + kLibraryNotSaved)) << scan.error;
  EXPECT_GT(scan.error.size(), missing.size() + 2 + std::string(kLibraryNotSaved).size()) << "the reason is given";
  // The scanned book comes first, then the kept one. The list is installed despite the failed
  // save, and rev counts the install.
  EXPECT_EQ(book_ids(*lib.state), (std::vector<std::string>{lib.id("Audio/Present"), lib.id("Gone/Kept")}));
  EXPECT_EQ(scan.rev, 1u);
  EXPECT_NE(logged.find("library.json not saved: "), std::string::npos) << logged;

  // Once the way is clear the next rescan saves and the text is gone.
  fs::remove_all(lib.dir.path() / "data/library.json");
  // With the save working again, only the missing-root text remains.
  EXPECT_EQ(rescan_and_wait(lib.state).error, missing);
  EXPECT_TRUE(fs::is_regular_file(lib.dir.path() / "data/library.json"));
}

// The error appears only once a book under a missing root was kept. It then names every missing
// root, with books or without, in the order of settings.roots, joined by ", ".
TEST(Rescan, ErrorNamesEveryMissingRootInRootsOrderOnceABookWasKept) {
  struct Row {
    const char* name;
    std::vector<const char*> books;  // old books, as folders under the temp dir
    std::vector<const char*> roots;  // every root is missing
    std::string error_roots;         // "" for no error
  } rows[] = {
      {"two missing with books", {"F/Audio/B", "E/Books/A"}, {"E/Books", "F/Audio"}, "E/Books, F/Audio"},
      {"one of them without books", {"E/Books/A"}, {"E/Books", "F/Audio"}, "E/Books, F/Audio"},
      {"no kept books", {"G/Other/A"}, {"E/Books"}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Library lib;
    for (const char* r : row.roots) lib.add_root(r);
    for (const char* b : row.books) lib.state->lock()->books.push_back(testing::two_file_book(lib.id(b)));
    const ScanState scan = rescan_and_wait(lib.state);
    std::string want;
    // Rebuilds the expected text by turning each name in error_roots into its full root path.
    if (!row.error_roots.empty()) {
      want = kNotFoundRightNow;
      std::string rest = row.error_roots;
      for (std::size_t pos = 0;;) {
        const std::size_t comma = rest.find(", ", pos);
        // On the last name comma is npos, so comma - pos wraps to a huge count and substr takes
        // the rest.
        want += lib.root(rest.substr(pos, comma - pos).c_str());
        if (comma == std::string::npos) break;
        want += ", ";
        pos = comma + 2;
      }
    }
    EXPECT_EQ(scan.error, want);
  }
}

// When the scan returns a book whose id equals an old book kept for a missing root, the scan's
// book wins. Old books repeated among themselves are kept once and unchanged.
TEST(Rescan, KeptBooksNeverDuplicateANewId) {
  struct Row {
    const char* name;
    std::vector<const char*> old;   // old books under the missing root
    std::vector<const char*> want;  // ids after the rescan
  } rows[] = {
      {"one doubles the scan's book, the other is kept once", {"Audio/Same", "Audio/Old", "Audio/Old"},
       {"Audio/Same", "Audio/Old"}},
      // The root is still missing, so the error names it all the same.
      {"every old book doubles one of the scan", {"Audio/Same"}, {"Audio/Same"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Library lib;
    lib.add_root("Audio");
    std::vector<records::Book> old;
    for (const char* b : row.old) old.push_back(testing::two_file_book(lib.id(b)));
    lib.state->lock()->books = old;
    // The scan finds a book whose id equals an old one of the missing root.
    records::Book fresh = testing::two_file_book(lib.id("Audio/Same"));
    fresh.title = "Fresh";
    // Audio is never created, so the root stays missing while the given scanner still returns a
    // book under it.
    const ScanState scan = rescan_and_wait(lib.state, [&](const auto&, const auto&, const auto&) {
      return scan::ScanResult{{fresh}, {}};
    });
    std::vector<std::string> want;
    for (const char* id : row.want) want.push_back(lib.id(id));
    EXPECT_EQ(book_ids(*lib.state), want);
    EXPECT_EQ(lib.state->lock()->books[0].title, "Fresh");
    if (old.size() > 1) {
      EXPECT_EQ(lib.state->lock()->books[1], old[1]);  // taken over unchanged
    }
    EXPECT_EQ(scan.books, want.size());
    EXPECT_EQ(scan.error, std::string(kNotFoundRightNow) + lib.root("Audio"));
  }
}

// For a missing root, only known entries under it survive. Entries outside every root are dropped,
// and entries the scan returns replace the old ones.
TEST(Rescan, MissingRootKeepsItsKnownEntriesOnly) {
  Library lib;
  lib.add_root("Audio");
  records::Known k;
  k.dur = 7;
  const std::string under = lib.root("Audio") + "/B/1.mp3";
  const std::string beside = lib.root("Audiobooks") + "/B/1.mp3";
  const std::string found = lib.root("Audio") + "/C/1.mp3";
  lib.state->lock()->known = {{under, k}, {beside, k}, {found, k}};
  records::Known fresh;
  fresh.dur = 9;
  // The scan returns a fresh entry for found, which lies under the missing root; it must replace
  // the stored one.
  rescan_and_wait(lib.state, [&](const auto&, const auto&, const auto&) {
    return scan::ScanResult{{}, {{found, fresh}}};
  });
  auto locked = lib.state->lock();
  EXPECT_EQ(locked->known, (records::KnownMap{{under, k}, {found, fresh}}));
}

// A scanner that throws leaves the old books, rev and book count in place and writes no
// library.json. error becomes "Rescan failed", plus the exception's text when it has one. A later
// rescan still starts and installs normally.
TEST(Rescan, FailedScanClearsRunningAndLaterRescansStart) {
  struct Row {
    const char* name;
    std::function<void()> fail;
    std::string error;
  } rows[] = {
      {"exception with a text", [] { throw std::runtime_error("disk on fire"); }, "Rescan failed: disk on fire"},
      {"something that is no exception", [] { throw 42; }, "Rescan failed"},
  };
  std::mutex seen_mutex;
  std::vector<guard::PanicInfo> seen;
  // The current panic hook is saved here and set back after the rows.
  const guard::PanicHook saved = guard::current_panic_hook();
  // The hook runs on the rescan thread, so the list it fills is guarded by a mutex.
  guard::set_panic_hook([&](const guard::PanicInfo& info) {
    std::lock_guard lock(seen_mutex);
    seen.push_back(info);
  });
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    {
      std::lock_guard lock(seen_mutex);
      seen.clear();
    }
    Library lib;
    lib.state->lock()->books = {testing::two_file_book(lib.id("Old"))};
    lib.state->lock()->scan.rev = 3;
    lib.state->lock()->scan.books = 1;
    const ScanState failed = rescan_and_wait(lib.state, [&](const auto&, const auto&, const scan::OnProgress& p) {
      p(10, 30, "10.mp3");
      row.fail();
      return scan::ScanResult{};
    });
    EXPECT_FALSE(failed.running);
    EXPECT_EQ(failed.error, row.error);
    // rev and books keep the values set before the failed run.
    EXPECT_EQ(failed.rev, 3u);
    EXPECT_EQ(failed.books, 1u);
    EXPECT_EQ(book_ids(*lib.state), std::vector<std::string>{lib.id("Old")});
    EXPECT_EQ(fixtures::read_text(lib.dir.path() / "data/library.json"), std::nullopt);
    {
      // The failure also reaches the crash log, named after its thread.
      std::lock_guard lock(seen_mutex);
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].thread, "rescan");
    }

    const ScanState next = rescan_and_wait(lib.state, [&](const auto&, const auto&, const auto&) {
      return scan::ScanResult{{testing::two_file_book(lib.id("New"))}, {}};
    });
    EXPECT_EQ(next.error, "");
    // The next successful run raises rev from 3 to 4.
    EXPECT_EQ(next.rev, 4u);
    EXPECT_EQ(book_ids(*lib.state), std::vector<std::string>{lib.id("New")});
  }
  guard::set_panic_hook(saved);
}

// While one run is held inside the scanner, a second start_rescan returns false and calls no
// scanner.
TEST(Rescan, SecondRequestWhileRunningIsDropped) {
  Library lib;
  lib.state->lock()->scan = {false, 5, 9, "old.mp3", 4, 3, 7, "old error"};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> scans = 0;
  std::promise<void> entered;
  ScanFunction blocking = [&](const auto&, const auto&, const auto&) {
    // Only the first call sets entered; setting a std::promise twice throws.
    if (++scans == 1) entered.set_value();
    released.wait();
    return scan::ScanResult{};
  };
  ASSERT_TRUE(start_rescan(lib.state, blocking));
  // Waits until the scanner is running, so the state read below belongs to a run under way.
  entered.get_future().wait();
  {
    auto locked = lib.state->lock();
    // Counters of the run under way start afresh; rev and books stay.
    EXPECT_EQ(locked->scan, (ScanState{true, 0, 0, "", 4, 0, 7, ""}));
  }
  EXPECT_FALSE(start_rescan(lib.state, blocking));
  release.set_value();
  const ScanState scan = wait_idle(*lib.state);
  EXPECT_EQ(scans.load(), 1);
  // One install raises rev from 4 to 5, and the empty result gives 0 books.
  EXPECT_EQ(scan.rev, 5u);
  EXPECT_EQ(scan.books, 0u);
}

// A root added or removed while the scanner runs makes the same rescan call the scanner again with
// the new roots before installing. Only that second result is installed, once.
TEST(Rescan, FoldersChangedWhileItRunsAreScannedBeforeItEnds) {
  struct Row {
    const char* name;
    std::vector<const char*> before;
    std::function<Status(Library&)> change;
    std::vector<const char*> installed;
  } rows[] = {
      {"a folder added", {"A"}, [](Library& lib) { return add_library_root(lib.state, lib.root("B")); }, {"A", "B"}},
      {"a folder removed", {"A", "B"}, [](Library& lib) {
         std::erase(lib.state->lock()->settings.roots, lib.root("A"));
         return Status::Ok();
       }, {"B"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Library lib;
    for (const char* name : {"A", "B"}) fs::create_directories(lib.dir.path() / name);
    for (const char* name : row.before) lib.add_root(name);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> entered;
    std::mutex seen_lock;
    std::vector<std::vector<std::string>> seen;
    // Only the first call blocks. Each call returns one book per root it is given, so the
    // installed ids show which roots the last call saw.
    ScanFunction scan = [&](const std::vector<std::string>& roots, const auto&, const auto&) {
      bool first = false;
      {
        std::lock_guard hold(seen_lock);
        seen.push_back(roots);
        first = seen.size() == 1;
      }
      if (first) {
        entered.set_value();
        released.wait();
      }
      scan::ScanResult result;
      for (const std::string& root : roots) {
        records::Book b;
        b.id = b.dir = root + "/Book";
        result.books.push_back(b);
      }
      return result;
    };
    ASSERT_TRUE(start_rescan(lib.state, scan));
    entered.get_future().wait();
    // The change is made while the first scanner call is held.
    ASSERT_TRUE(row.change(lib).ok());
    release.set_value();
    const ScanState state = wait_idle(*lib.state);
    std::vector<std::string> want;
    for (const char* name : row.installed) want.push_back(lib.root(name) + "/Book");
    EXPECT_EQ(book_ids(*lib.state), want);
    EXPECT_EQ(state.rev, 1u);  // one rescan, installed once
    std::lock_guard hold(seen_lock);
    EXPECT_EQ(seen.size(), 2u);
  }
}

// With no roots the scanner is still called, with an empty list. The old book is dropped, and an
// empty library.json and known.json are written.
TEST(Rescan, NoFoldersGiveAnEmptyLibrary) {
  Library lib;
  lib.state->lock()->books = {testing::two_file_book(lib.id("Old"))};
  std::vector<std::string> seen = {"not called"};
  const ScanState scan = rescan_and_wait(lib.state, [&](const std::vector<std::string>& roots, const auto&,
                                                        const scan::OnProgress& p) {
    seen = roots;
    return scan_with_probe(roots, {}, p);
  });
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(book_ids(*lib.state).empty());
  // rev is 1 for the single install; every other member is at its default.
  EXPECT_EQ(scan, (ScanState{false, 0, 0, "", 1, 0, 0, ""}));
  EXPECT_EQ(fixtures::read_text(lib.dir.path() / "data/library.json"), "[]");
  EXPECT_EQ(fixtures::read_text(lib.dir.path() / "data/known.json"), "{}");
}

// The scanner gets only the roots that exist as folders, in settings order. A link to a folder is
// kept; a missing root and a plain file are left out. It also gets the known map as stored.
TEST(Rescan, ScannerGetsPresentRootsAndTheCopiedKnownMap) {
  Library lib;
  lib.add_root("Gone");
  lib.add_root("B");
  lib.add_root("A");
  fs::create_directories(lib.dir.path() / "A");
  fs::create_directories(lib.dir.path() / "B");
  fs::create_symlink(lib.dir.path() / "A", lib.dir.path() / "Link");
  lib.add_root("Link");
  fixtures::write_file(lib.dir.path() / "File", std::string_view("x"));
  lib.add_root("File");
  records::Known k;
  k.title = "cached";
  lib.state->lock()->known = {{"/x.mp3", k}};
  std::vector<std::string> roots;
  records::KnownMap known;
  rescan_and_wait(lib.state, [&](const std::vector<std::string>& r, const records::KnownMap& m, const auto&) {
    roots = r;
    known = m;
    return scan::ScanResult{};
  });
  EXPECT_EQ(roots, (std::vector<std::string>{lib.root("B"), lib.root("A"), lib.root("Link")}));
  EXPECT_EQ(known, (records::KnownMap{{"/x.mp3", k}}));
}

// Progress is reported at every tenth audio file and once at the last, with done, total and the
// file name. notes.txt is not counted, and a folder with no audio reports nothing.
TEST(Rescan, ReportsProgressEveryTenthFileAndAtTheLast) {
  struct Row {
    const char* name;
    int files;
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> reports;
  } rows[] = {
      {"25 files", 25, {{10, 25, "10.mp3"}, {20, 25, "20.mp3"}, {25, 25, "25.mp3"}}},
      {"no audio files", 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Library lib;
    lib.add_root("lib");
    fs::create_directories(lib.dir.path() / "lib/Book");
    fixtures::write_file(lib.dir.path() / "lib/Book/notes.txt", std::string_view("x"));
    for (int i = 1; i <= row.files; ++i) {
      // Names are zero-padded to two digits, so 10.mp3 is the tenth file in name order.
      lib.audio("lib/Book/" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".mp3", 10 + i);
    }
    // What a poll of the state shows right after each report.
    std::vector<std::tuple<std::uint64_t, std::uint64_t, std::string>> seen;
    LibraryState& state = *lib.state;
    const ScanState end = rescan_and_wait(lib.state, [&](const auto& roots, const auto& known,
                                                         const scan::OnProgress& report) {
      // report must have updated the state by the time it returns, because the state is read right
      // after it.
      return scan_with_probe(roots, known, [&](std::uint64_t d, std::uint64_t t, std::string_view f) {
        report(d, t, f);
        auto locked = state.lock();
        seen.emplace_back(locked->scan.done, locked->scan.total, locked->scan.file);
      });
    });
    EXPECT_EQ(seen, row.reports);
    const auto last = row.reports.empty() ? std::make_tuple(std::uint64_t{0}, std::uint64_t{0}, std::string())
                                          : row.reports.back();
    // After the run, done, total and file keep the last report, or their defaults when there was
    // none.
    EXPECT_EQ(std::make_tuple(end.done, end.total, end.file), last);
    EXPECT_EQ(end.books, row.files ? 1u : 0u);
  }
}

// A position file is imported once and counted in imported. After the place is erased, the next
// rescan imports nothing, because the id stays in sabp_done.
TEST(Rescan, ImportsForeignPlacesOnceAndCountsThem) {
  Library lib;
  lib.add_root("lib");
  lib.audio("lib/Book/01.mp3", 11);
  lib.audio("lib/Book/02.mp3", 12);
  fixtures::write_file(lib.dir.path() / "lib/Book/position.sabp.dat",
                      testing::position_file_bytes({.file_name = "02.mp3", .last_played = 1700000000000}));
  const std::string id = lib.id("lib/Book");

  ScanState scan = rescan_and_wait(lib.state);
  EXPECT_EQ(scan.imported, 1u);
  {
    auto locked = lib.state->lock();
    ASSERT_TRUE(locked->progress.contains(id));
    EXPECT_EQ(json::write_json(locked->progress[id]),
              R"({"at":1700000000000,"fin":false,"marks":[],"rel":"02.mp3","speed":1.25,"src":"sabp","t":100.0})");
    EXPECT_EQ(locked->settings.sabp_done, std::vector<std::string>{id});
    locked->progress.erase(id);  // the user removed the place
  }
  scan = rescan_and_wait(lib.state);
  EXPECT_EQ(scan.imported, 0u);
  EXPECT_EQ(scan.rev, 2u);
  auto locked = lib.state->lock();
  EXPECT_FALSE(locked->progress.contains(id));
}

// Blanks are trimmed, Unicode ones too. Only an absolute, plain path to an existing folder is
// accepted, and not /, /proc, /sys, /dev or places inside them, even through a link. A refusal
// returns kFolderNotFound, saves nothing and starts no scan. Otherwise a rescan always starts, but
// settings.json is saved only when the list changed.
TEST(AddLibraryRoot, AddsTrimmedFoldersOnceAndAlwaysRescans) {
  struct Row {
    const char* name;
    std::string given;                // "@" stands for the temp folder
    std::vector<std::string> before;  // roots before
    std::optional<std::string> error;
    std::vector<std::string> after;
    bool saved;
  } rows[] = {
      {"new folder", "@/Books", {}, std::nullopt, {"@/Books"}, true},
      {"blanks around", "  @/Books \t", {"@/Other"}, std::nullopt, {"@/Other", "@/Books"}, true},
      {"Unicode blanks around", "\u3000\u00a0@/Books\u2003", {}, std::nullopt, {"@/Books"}, true},
      // On Linux names that differ in letter case are two folders.
      {"another folder in another case", "  @/Books  ", {"@/BOOKS"}, std::nullopt, {"@/BOOKS", "@/Books"}, true},
      {"already listed exactly", "@/Books", {"@/Books"}, std::nullopt, {"@/Books"}, false},
      {"a file", "@/file.txt", {}, kFolderNotFound, {}, false},
      {"missing", "@/Nowhere", {}, kFolderNotFound, {}, false},
      {"empty after trimming", " \t ", {}, kFolderNotFound, {}, false},
      {"empty", "", {}, kFolderNotFound, {}, false},
      {"link to a folder", "@/BooksLink", {}, std::nullopt, {"@/BooksLink"}, true},
      // Only an absolute, plain path to a folder outside the kernel's trees.
      {"current folder", ".", {}, kFolderNotFound, {}, false},
      {"parent folder", "..", {}, kFolderNotFound, {}, false},
      {"relative folder", "java", {}, kFolderNotFound, {}, false},  // exists beside this test
      {"NUL inside", std::string("@/Books\0/etc", 12), {}, kFolderNotFound, {}, false},
      {"dot-dot part", "@/Books/../Books", {}, kFolderNotFound, {}, false},
      {"dot part", "@/./Books", {}, kFolderNotFound, {}, false},
      {"the whole file system", "/", {}, kFolderNotFound, {}, false},
      {"doubled root", "//", {}, kFolderNotFound, {}, false},
      {"process tree", "/proc", {}, kFolderNotFound, {}, false},
      {"inside the process tree", "/proc/self", {}, kFolderNotFound, {}, false},
      {"kernel tree", "/sys", {}, kFolderNotFound, {}, false},
      {"device tree", "/dev", {}, kFolderNotFound, {}, false},
      {"inside the device tree", "/dev/shm", {}, kFolderNotFound, {}, false},
      {"link to the process tree", "@/ProcLink", {}, kFolderNotFound, {}, false},
      {"link to the root", "@/RootLink", {}, kFolderNotFound, {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Library lib;
    fs::create_directories(lib.dir.path() / "Books");
    fixtures::write_file(lib.dir.path() / "file.txt", std::string_view("x"));
    fs::create_directory_symlink(lib.dir.path() / "Books", lib.dir.path() / "BooksLink");
    // Links to /proc and to / check that a path is judged by where it leads.
    fs::create_directory_symlink("/proc", lib.dir.path() / "ProcLink");
    fs::create_directory_symlink("/", lib.dir.path() / "RootLink");
    const std::string top = lib.dir.path().string();
    // The temp folder's own name may hold lower-case letters; upper-case only
    // the part this row means to differ.
    auto expand = [&](std::string s) {
      const std::size_t at = s.find('@');
      // Only the first '@' is replaced. The string keeps any NUL byte, so the NUL row reaches
      // add_library_root whole.
      if (at != std::string::npos) s.replace(at, 1, top);
      return s;
    };
    for (const std::string& r : row.before) lib.state->lock()->settings.roots.push_back(expand(r));
    std::atomic<int> scans = 0;
    // A counting scanner shows whether a rescan ran.
    const Status added = add_library_root(lib.state, expand(row.given), [&](const auto&, const auto&, const auto&) {
      ++scans;
      return scan::ScanResult{};
    });
    // Refusals are compared by message text; success compares as nullopt.
    EXPECT_EQ(added.ok() ? std::nullopt : std::optional<std::string>(added.message()), row.error);
    const ScanState scan = wait_idle(*lib.state);
    std::vector<std::string> want;
    for (const std::string& r : row.after) want.push_back(expand(r));
    auto locked = lib.state->lock();
    EXPECT_EQ(locked->settings.roots, want);
    // The data folder starts without settings.json, so it exists only when the roots were saved.
    EXPECT_EQ(fixtures::read_text(lib.dir.path() / "data/settings.json").has_value(), row.saved);
    // Refused rows start no rescan, so rev stays 0.
    EXPECT_EQ(scans.load(), row.error ? 0 : 1);
    EXPECT_EQ(scan.rev, row.error ? 0u : 1u);
  }
}

}  // namespace
}  // namespace tavro::library
