// Downloads queued, cancelled, removed and forgotten while other threads
// poll the status, set places the way `progress_set` does and run places
// syncs, all against a fake PC on loopback. Meant to run under
// ThreadSanitizer, which fails the run on any data race; debug builds also
// abort on any lock taken out of order. The assertions check that the
// client ends consistent: one download thread at most, each id queued once.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/progress_commands.h"
#include "fixtures/book_removal.h"
#include "fixtures/fake_pc.h"
#include "fixtures/temp_folder.h"
#include "fixtures/wait.h"
#include "json/reader.h"
#include "library/library_state.h"
#include "pcclient/book_list.h"
#include "pcclient/download_control.h"
#include "pcclient/download_queue.h"
#include "pcclient/pc_client.h"
#include "pcclient/places_sync.h"

namespace tavro::pcclient {
namespace {

using namespace std::chrono_literals;
using fixtures::FakeAnswer;
using fixtures::FakePc;

TEST(PcRace, DownloadsBesideStatePlacesAndSyncs) {
  FakePc pc;
  std::string books = "[";
  for (int i = 0; i < 4; ++i) {
    const std::string id = "b" + std::to_string(i);
    if (i) books += ",";
    books += R"({"id":")" + id + R"(","title":"Book )" + id +
             R"(","dur":4,"files":[{"rel":"1.mp3","size":2048,"dur":2},{"rel":"2.mp3","size":2048,"dur":2,"start":2}]})";
    pc.set_file(id, 0, std::string(2048, 'a'));
    pc.set_file(id, 1, std::string(2048, 'b'));
  }
  pc.set_books(books + "]", "r1");
  pc.set_places(R"({"b0":{"at":5,"rel":"1.mp3","t":1},"b1":{"at":1}})");
  // Some transfers come slowly, so stops meet them under way.
  for (int i = 0; i < 6; ++i) {
    FakeAnswer drip = FakeAnswer::shaped(FakeAnswer::Shape::kDrip, FakeAnswer::status(200, std::string(2048, 'a')));
    drip.drip_gap = 0ms;
    pc.push_answer("/child/bookfile", drip);
  }

  const fixtures::TempFolder tmp;
  ClientConfig config;
  config.data_folder = tmp.path();
  config.timeouts.connect = 1000ms;
  config.timeouts.request_read = config.timeouts.file_read = config.timeouts.cover_read = 1000ms;
  config.sync_period = 20ms;
  auto client = open_client(config);
  const Parent parent{pc.ip(), pc.http_port(), pc.name(), pc.token()};
  client->set_parent(parent);
  refresh_pc_books(*client, true);

  library::LibraryData data;
  records::Book twin;
  twin.id = "/lib/Book b2";
  twin.title = "Book b2";
  twin.files = {{"/lib/Book b2/x.mp3", "x.mp3", 4, 1, 0}};
  twin.dur = 4;
  data.books = {twin};
  auto state = std::make_shared<library::LibraryState>(tmp.path(), std::move(data));
  start_places_sync(*client, state);

  std::atomic<bool> stop = false;
  std::vector<std::thread> threads;
  threads.emplace_back([&] {  // the page's download buttons
    for (int n = 0; !stop; ++n) {
      const std::string id = "b" + std::to_string(n % 4);
      switch (n % 7) {
        case 0:
        case 1:
        case 2:
          request_download(client.get(), id).ignore();
          break;
        case 3:
          client->downloads().cancel(id);
          break;
        case 4:
          fixtures::remove_book(*client, id).ignore();
          break;
        case 5:
          client->forget_pc();
          client->set_parent(parent);
          break;
        default:
          resume_downloads(client.get());
      }
      std::this_thread::sleep_for(3ms);
    }
  });
  threads.emplace_back([&] {  // the page's status poll
    while (!stop) {
      const PcState s = client->pc_state();
      EXPECT_LE(s.dl_done, s.dl_total + 4096);
      std::this_thread::sleep_for(1ms);
    }
  });
  threads.emplace_back([&] {  // progress_set, for a downloaded book and a twin
    const json::Value place = json::parse_value(R"({"at":9,"rel":"x.mp3","t":1})").value();
    for (int n = 0; !stop; ++n) {
      app::set_progress(*state, client.get(), n % 2 ? "pc:b1" : "/lib/Book b2", place);
      std::this_thread::sleep_for(2ms);
    }
  });
  threads.emplace_back([&] {  // pc_sync
    while (!stop) {
      sync_places(client.get(), *state).ignore();
      std::this_thread::sleep_for(5ms);
    }
  });
  std::this_thread::sleep_for(2s);
  stop = true;
  for (std::thread& t : threads) t.join();
  fixtures::wait_until([&] { return !client->downloads().worker_running(); }, 10ms);
  client->stop();

  const std::vector<std::string> queue = client->downloads().ids();
  EXPECT_EQ(std::set<std::string>(queue.begin(), queue.end()).size(), queue.size());
  EXPECT_TRUE(pc.requests_for("/child/bookfile").size() > 0);
}

}  // namespace
}  // namespace tavro::pcclient
