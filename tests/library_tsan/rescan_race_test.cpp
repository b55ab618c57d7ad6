// Rescans install while other threads read and write the progress map the
// way commands and the place sync do. Meant to run under ThreadSanitizer,
// which fails the run on any data race; the assertions check that every
// rescan was counted and no write was lost.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/position_stream.h"
#include "fixtures/temp_folder.h"
#include "json/writer.h"
#include "library/import_positions.h"
#include "library/library_fixture.h"
#include "library/library_state.h"
#include "library/rescan.h"
#include "library/timeline.h"
#include "library/twins_cache.h"

namespace tavro::library {
namespace {

namespace fs = std::filesystem;

using fixtures::write_file;
using testing::wait_idle;

// A minimal foreign position file naming `file` at 100 s.
fixtures::Bytes position_file(const std::string& file) {
  return fixtures::book_stream("player.BookData",
                               {fixtures::long_field("mFilePosition", 100), fixtures::text_field("mFileName", file)});
}

TEST(RescanRace, InstallsWhileCommandsReadAndWriteTheProgressMap) {
  const fixtures::TempFolder folder;
  const fs::path& top = folder.path();
  const fs::path data = top / "data";
  fs::create_directories(data);
  for (int book = 0; book < 4; ++book) {
    const fs::path dir = top / "lib" / ("Book " + std::to_string(book));
    for (int i = 1; i <= 12; ++i) write_file(dir / (std::to_string(10 + i) + ".mp3"), std::string(20 + i, 'x'));
    write_file(dir / "position.sabp.dat", position_file("15.mp3"));
  }
  auto state = load_library_state(data);
  state->lock()->settings.roots = {(top / "lib").string(), (top / "missing").string()};

  std::atomic<bool> stop = false;
  std::atomic<int> writes = 0;
  std::vector<std::thread> commands;
  // progress_set-like writers: one id each, saved under the lock.
  for (int w = 0; w < 2; ++w) {
    commands.emplace_back([&, w] {
      int n = 0;
      while (!stop) {
        auto locked = state->lock();
        json::Value::Object place;
        place["rel"] = json::Value("11.mp3");
        place["t"] = json::Value(static_cast<double>(++n));
        locked->progress["writer-" + std::to_string(w)] = json::Value(std::move(place));
        EXPECT_TRUE(store_progress(locked));
        ++writes;
      }
    });
  }
  // library/scan_state-like readers, with the twins cache taken inside the lock
  // and a place moved outside it.
  commands.emplace_back([&] {
    const std::vector<pcbooks::PcBook> pcs(3);
    while (!stop) {
      std::vector<records::Book> books;
      json::Value place;
      {
        auto locked = state->lock();
        books = locked->books;
        json::Writer w;
        write_scan_state(w, locked->scan);
        if (!locked->progress.empty()) place = locked->progress.begin()->second;
        twins_cached(books, pcs);
      }
      for (const records::Book& b : books) map_progress(place, book_timeline(b), book_timeline(b));
    }
  });
  // import_again-like forced imports.
  commands.emplace_back([&] {
    while (!stop) {
      {
        auto locked = state->lock();
        import_positions(locked, true);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  constexpr int kRescans = 4;
  for (int r = 1; r <= kRescans; ++r) {
    // Several callers ask while a rescan runs; exactly one rescan runs. The
    // scan holds until every caller has asked, so a slow thread start cannot
    // let the first rescan end before the last caller asks.
    std::atomic<int> started = 0;
    std::atomic<int> asked = 0;
    constexpr int kAskers = 3;
    const ScanFunction held_scan = [&](const std::vector<std::string>& roots, const records::KnownMap& known,
                                       const scan::OnProgress& on_progress) {
      while (asked.load() < kAskers) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return scan_with_probe(roots, known, on_progress);
    };
    std::vector<std::thread> askers;
    for (int a = 0; a < kAskers; ++a) {
      askers.emplace_back([&] {
        started += start_rescan(state, held_scan) ? 1 : 0;
        ++asked;
      });
    }
    for (std::thread& t : askers) t.join();
    const ScanState scan = wait_idle(*state);
    EXPECT_EQ(started.load(), 1);
    EXPECT_EQ(scan.rev, static_cast<std::uint64_t>(r));
    EXPECT_EQ(scan.books, 4u);
    EXPECT_EQ(scan.error, "");
    EXPECT_EQ(scan.done, 48u);
  }
  stop = true;
  for (std::thread& t : commands) t.join();

  auto locked = state->lock();
  EXPECT_GT(writes.load(), 0);
  EXPECT_TRUE(locked->progress.contains("writer-0"));
  EXPECT_TRUE(locked->progress.contains("writer-1"));
  EXPECT_EQ(locked->settings.sabp_done.size(), 4u);
}

}  // namespace
}  // namespace tavro::library
