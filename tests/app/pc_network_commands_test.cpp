// The PC client's task commands through the dispatcher, against a fake PC
// on loopback: pc_find, pc_join, pc_books and pc_cover, their argument
// checks, replies and rejections.

#include <gtest/gtest.h>

#include "app/pc_commands.h"
#include "base/fnv1a.h"
#include "fixtures/wait.h"
#include "pc_network_fixture.h"
#include "pcclient/download_folder.h"
#include "pcclient/process_client.h"
#include "shell/task_pool.h"

namespace tavro::app {
namespace {

namespace fs = std::filesystem;
using fixtures::FakeAnswer;
using fixtures::FakePc;
using testing::answer_text;
using testing::dispatch;
using testing::LibraryFixture;
using testing::NetworkFixture;
using testing::patient;
using testing::PoolShell;
using namespace std::chrono_literals;

TEST(PcNetworkCommands, FindJoinAndList) {
  FakePc pc;
  pc.set_books(R"([{"id":"b7","title":"The Quiet Harbour","cover":true}])", "r1");
  NetworkFixture f(pc);
  const std::string found = "ok: [{\"ip\":\"127.0.0.2\",\"port\":" + std::to_string(pc.http_port()) +
                            ",\"name\":\"Den PC\"}]";
  EXPECT_EQ(answer_text(f.pc_call("pc_find")), found);

  const std::string join = R"({"ip":"127.0.0.2","port":)" + std::to_string(pc.http_port()) + R"(,"name":"Den"})";
  struct Row {
    const char* name;
    std::string args;
    std::string answer;
  };
  const Row rows[] = {
      {"no port", R"({"ip":"127.0.0.2","name":"Den"})",
       "error: invalid argument `port` of command `pc_join`: the key is missing"},
      {"port too big", R"({"ip":"127.0.0.2","port":70000,"name":"Den"})",
       "error: invalid argument `port` of command `pc_join`: found integer 70000, expected an integer from 0 to "
       "65535"},
      {"a host name", R"({"ip":"localhost","port":1,"name":"Den"})", "error: bad address"},
      {"pending", join, "ok: \"pending\""},
      {"not sharing", join,
       "error: Den isn't sharing - on the PC: TAVRO KEL > PLAY > MUSIC SERVER > Share this PC's library"},
      {"allowed", join, "ok: \"allowed\""},
  };
  pc.push_answer("/child/join", FakeAnswer::status(200, R"({"status":"pending"})"));
  pc.push_answer("/child/join", FakeAnswer::status(503));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(answer_text(f.pc_call("pc_join", row.args)), row.answer);
  }
  EXPECT_TRUE(f.client->pc_state().joined);
  EXPECT_EQ(f.client->pc_state().pc, "Den PC");
  EXPECT_EQ(f.client->pc_state().rev, 1u);

  EXPECT_EQ(answer_text(f.pc_call("pc_books", R"({"refresh":"yes"})")),
            "error: invalid argument `refresh` of command `pc_books`: found a string, expected a boolean");
  EXPECT_EQ(answer_text(f.pc_call("pc_books", R"({"refresh":false})")), "ok: []");
  EXPECT_TRUE(pc.requests_for("/child/books").empty());
  const std::string listed =
      R"(ok: [{"id":"b7","title":"The Quiet Harbour","author":"","series":"","order":"","dur":0.0,"chapters":[],)"
      R"("files":[],"bytes":0,"cover":true,"here":""}])";
  EXPECT_EQ(answer_text(f.pc_call("pc_books", R"({"refresh":true})")), listed);
  // A fetch that fails still answers with the stored list.
  pc.push_answer("/child/books", FakeAnswer::status(500));
  EXPECT_EQ(answer_text(f.pc_call("pc_books", R"({"refresh":true})")), listed);
  EXPECT_EQ(f.client->pc_state().msg, "Den PC answered 500");
}

TEST(PcNetworkCommands, CoverIsAlwaysAString) {
  FakePc pc;
  pc.set_cover("b7", std::string("GIF89a", 6) + "...");
  NetworkFixture f(pc);
  EXPECT_EQ(answer_text(f.pc_call("pc_cover", R"({"id":"b7"})")), "ok: \"\"");  // not joined
  f.client->set_parent({pc.ip(), pc.http_port(), pc.name(), pc.token()});
  const fs::path cached = f.data() / pcclient::kPcCoversFolder / (fnv1a_64_hex("b7") + ".gif");
  EXPECT_EQ(answer_text(f.pc_call("pc_cover", R"({"id":"b7"})")), "ok: \"" + cached.string() + "\"");
  EXPECT_EQ(answer_text(f.pc_call("pc_cover", R"({"id":"none"})")), "ok: \"\"");
  EXPECT_EQ(answer_text(f.pc_call("pc_cover", R"({"id":5})")),
            "error: invalid argument `id` of command `pc_cover`: found integer 5, expected a string");
  EXPECT_EQ(pc.requests_for("/child/bookcover").size(), 2u);
}

// A PC that answers covers with silence, while the page asks for more
// covers than the program has workers, leaves every other command served:
// the covers wait on a pool of their own.
TEST(PcNetworkCommands, ASilentPcLeavesTheOtherCommandsServed) {
  FakePc pc;
  pc.set_books(R"([{"id":"b7","title":"The Quiet Harbour"}])", "r1");
  NetworkFixture f(pc, patient);
  f.client->set_parent({pc.ip(), pc.http_port(), pc.name(), pc.token()});
  PoolShell pool_shell;
  CommandEnv e{&pool_shell, f.shared(), f.client};
  const unsigned covers = std::max(2u, std::thread::hardware_concurrency()) + 2;
  for (unsigned i = 0; i < covers; ++i) {
    pc.push_answer("/child/bookcover", FakeAnswer::shaped(FakeAnswer::Shape::kSilent, FakeAnswer::status(200)));
  }
  std::vector<std::shared_ptr<fixtures::Answer>> waiting;
  for (unsigned i = 0; i < covers; ++i) {
    waiting.push_back(dispatch(e, "pc_cover", R"({"id":"c)" + std::to_string(i) + R"("})"));
  }
  ASSERT_TRUE(pc.wait_for_requests("/child/bookcover", 1));

  const testing::Result listed = testing::call_with(e, "list_dirs", R"({"path":")" + f.data().string() + R"("})");
  EXPECT_TRUE(listed.ok) << listed.text;
  const testing::Result books = testing::call_with(e, "pc_books", R"({"refresh":true})");
  EXPECT_TRUE(books.ok) << books.text;
  EXPECT_NE(books.text.find("The Quiet Harbour"), std::string::npos);

  pc.release();
  for (const auto& answer : waiting) answer->wait();
}

// The download thread waits on a PC that holds back its book list (the
// book to fetch is not in the stored one), while the person asks to remove
// that book more times than the worker pool has threads (clicking again
// when nothing seems to happen). The local commands answer at once, long
// before the PC's answer could run out (a minute); once the PC answers,
// every removal answers ok, and nothing of the book is queued or left.
TEST(PcNetworkCommands, RemovalsWaitingOnASlowPcLeaveTheLocalCommandsServed) {
  FakePc pc;
  FakeAnswer held = FakeAnswer::status(200, R"({"books":[{"id":"b1","title":"Tide"}],"rev":"r1"})");
  held.stall_after = 1;
  pc.push_answer("/child/books", FakeAnswer::shaped(FakeAnswer::Shape::kStall, held));
  NetworkFixture f(pc, [](pcclient::ClientConfig& c) { c.timeouts.request_read = std::chrono::seconds(60); });
  f.client->set_parent({pc.ip(), pc.http_port(), pc.name(), pc.token()});
  PoolShell pool_shell;
  CommandEnv e{&pool_shell, f.shared(), f.client};
  EXPECT_EQ(answer_text(testing::call_with(e, "pc_download", R"({"id":"b1"})")), "ok: null");
  ASSERT_TRUE(pc.wait_for_requests("/child/books", 1));
  const unsigned removals = std::max(2u, std::thread::hardware_concurrency()) + 2;
  std::vector<std::shared_ptr<fixtures::Answer>> removed;
  for (unsigned i = 0; i < removals; ++i) removed.push_back(dispatch(e, "pc_remove", R"({"id":"b1"})"));

  struct Local {
    const char* name;
    std::string args;
  };
  const Local locals[] = {
      {"list_dirs", R"({"path":)" + testing::json_text(f.data().string()) + "}"},
      {"cover", R"({"id":"none"})"},
      {"manual_open", "{}"},
      {"library", "{}"},
      {"progress_set", R"({"id":"/m/tide","p":{"at":1}})"},
  };
  for (const Local& local : locals) {
    SCOPED_TRACE(local.name);
    const std::shared_ptr<fixtures::Answer> answer = dispatch(e, local.name, local.args);
    // A liveness bound, far above what a local command takes however busy
    // the machine, far below the PC's minute.
    std::unique_lock lock(answer->mutex);
    EXPECT_TRUE(answer->done.wait_for(lock, 10s, [&] { return answer->count > 0; }));
    EXPECT_TRUE(answer->ok) << answer->text;
  }

  pc.release();
  for (const auto& answer : removed) {
    ASSERT_TRUE(answer->wait());
    std::lock_guard lock(answer->mutex);
    EXPECT_TRUE(answer->ok) << answer->text;
  }
  EXPECT_TRUE(f.client->downloads().ids().empty());
  EXPECT_FALSE(fs::exists(f.client->book_folder("b1")));
}

TEST(PcNetworkCommands, FindWithNoOneThere) {
  FakePc pc;
  pc.answer_probes_with({});
  NetworkFixture f(pc);
  EXPECT_EQ(answer_text(f.pc_call("pc_find")), "ok: []");
  EXPECT_EQ(pc.probes(), 1u);
}

// progress_set hands the place of a downloaded book as it is, and that of a
// library book moved onto its twin; the stored place stays the page's.
TEST(PcNetworkCommands, ProgressSetPushesToThePc) {
  FakePc pc;
  pc.set_books(R"([{"id":"T1","title":"Tide","dur":20,"files":[{"rel":"x/1.mp3","dur":20}]}])", "r1");
  NetworkFixture f(pc, patient);
  f.client->set_parent({pc.ip(), pc.http_port(), pc.name(), pc.token()});
  EXPECT_EQ(answer_text(f.pc_call("pc_books", R"({"refresh":true})")).substr(0, 4), "ok: ");
  records::Book book;
  book.id = "/m/tide";
  book.title = "Tide";
  book.files = {{"/m/tide/a.mp3", "a.mp3", 10, 1, 0}, {"/m/tide/b.mp3", "b.mp3", 10, 1, 10}};
  book.dur = 20;
  f.state().lock()->books = {book};
  EXPECT_EQ(answer_text(f.pc_call("progress_set", R"({"id":"pc:K7","p":{"at":1,"marks":[],"t":2}})")), "ok: null");
  EXPECT_EQ(answer_text(f.pc_call("progress_set", R"({"id":"/m/tide","p":{"at":2,"rel":"b.mp3","t":3}})")),
            "ok: null");
  ASSERT_TRUE(pc.wait_for_requests("/child/place", 2));
  f.client->stop();
  auto pushed = pc.pushed_places();
  std::sort(pushed.begin(), pushed.end());
  ASSERT_EQ(pushed.size(), 2u);
  EXPECT_EQ(pushed[0].first + " " + pushed[0].second, R"(K7 {"at":1,"marks":[],"t":2})");
  EXPECT_EQ(pushed[1].first + " " + pushed[1].second, R"(T1 {"at":2,"rel":"x/1.mp3","t":13.0})");
  EXPECT_EQ(fixtures::read_text(f.data() / "progress.json"),
            R"({"/m/tide":{"at":2,"rel":"b.mp3","t":3},"pc:K7":{"at":1,"marks":[],"t":2}})");
}

// A PC that answers every places sync with places of new books, each far
// too large, or small but together too many bytes, never stops the
// person's own places from being saved: after the syncs a place set with
// progress_set is in progress.json, and is there after a restart; the PC's
// places stay within their bound, and what was not kept is named on
// standard error. progress.json may hold 4 MiB here, the PC's places 1 MiB
// of it; each answer is about 2 MiB, so three of them, kept, would pass the
// file's cap.
TEST(PcNetworkCommands, AHostilePcNeverStopsThePersonsPlacesFromBeingSaved) {
  constexpr std::size_t kProgressCap = std::size_t{4} << 20;
  constexpr std::size_t kPcPlaceBytes = std::size_t{1} << 20;
  struct Row {
    const char* name;
    std::size_t places;  // per answer, all new
    std::size_t pad;     // bytes of padding in each
    const char* logged;
  };
  const Row rows[] = {
      {"each place too large", 100, 80 << 10, "places of PC books refused: 100 refused, each over 65536 bytes"},
      {"too many bytes of small places", 600, 3000, "places of PC books dropped: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakePc pc;
    NetworkFixture f(pc, [&](pcclient::ClientConfig& c) {
      patient(c);
      c.max_pc_place_bytes = kPcPlaceBytes;
    });
    f.client->set_parent({pc.ip(), pc.http_port(), pc.name(), pc.token()});
    auto state = std::make_shared<library::LibraryState>(f.data(), library::LibraryData{}, kProgressCap);
    CommandEnv e{&f.shell(), state, f.client};
    const std::string pad(row.pad, 'x');
    ::testing::internal::CaptureStderr();
    for (int run = 0; run < 3; ++run) {
      std::string places = "{";
      for (std::size_t k = 0; k < row.places; ++k) {
        places += std::string(k ? "," : "") + "\"r" + std::to_string(run) + "-" + std::to_string(k) + "\":{\"at\":" +
                  std::to_string(1000000000000 + run * 1000 + static_cast<std::int64_t>(k)) + ",\"t\":1,\"pad\":\"" +
                  pad + "\"}";
      }
      pc.set_places(places + "}");
      const testing::Result synced = testing::call_with(e, "pc_sync", "{}");
      EXPECT_TRUE(synced.ok) << synced.text;
    }
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find(row.logged), std::string::npos) << logged.substr(0, 2000);

    EXPECT_EQ(answer_text(testing::call_with(e, "progress_set", R"({"id":"/m/tide","p":{"at":1,"t":7}})")),
              "ok: null");
    const std::string stored = fixtures::read_text(f.data() / "progress.json").value_or("");
    EXPECT_NE(stored.find(R"("/m/tide":{"at":1,"t":7})"), std::string::npos) << stored.substr(0, 200);
    EXPECT_LE(stored.size(), kPcPlaceBytes + 64);
    f.client->stop();
    const records::ProgressMap restarted = library::load_library_state(f.data())->lock()->progress;
    const auto place = restarted.find("/m/tide");
    ASSERT_NE(place, restarted.end());
    EXPECT_EQ(json::write_json(place->second), R"({"at":1,"t":7})");
  }
}

// A push whose thread the system will not start costs the push only: the
// place is stored and saved all the same.
TEST(PcNetworkCommands, ProgressSetKeepsThePlaceWhenNoPushThreadStarts) {
  FakePc pc;
  NetworkFixture f(pc, [](pcclient::ClientConfig& c) {
    c.before_thread_start = [] {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
  });
  f.client->set_parent({pc.ip(), pc.http_port(), pc.name(), pc.token()});
  EXPECT_EQ(answer_text(f.pc_call("progress_set", R"({"id":"pc:K7","p":{"at":1}})")), "ok: null");
  EXPECT_EQ(fixtures::read_text(f.data() / "progress.json"), R"({"pc:K7":{"at":1}})");
  EXPECT_TRUE(pc.requests_for("/child/place").empty());
}

// The download commands through the dispatcher: a book queued, fetched and
// in the library, then removed.
TEST(PcNetworkCommands, DownloadThenRemove) {
  FakePc pc;
  pc.set_books(R"([{"id":"b1","title":"Tide","files":[{"rel":"1.mp3","size":4}]}])", "r1");
  pc.set_file("b1", 0, "abcd");
  NetworkFixture f(pc, patient);
  f.client->set_parent({pc.ip(), pc.http_port(), pc.name(), pc.token()});
  f.pc_call("pc_books", R"({"refresh":true})");
  EXPECT_EQ(answer_text(f.pc_call("pc_download", R"({"id":"b1"})")), "ok: null");
  fixtures::wait_until([&] { return f.pc_call("library").text.find("\"pc:b1\"") != std::string::npos; });
  EXPECT_EQ(answer_text(f.pc_call("pc_remove", R"({"id":"b1"})")), "ok: null");
  EXPECT_EQ(f.pc_call("library").text, "[]");
  EXPECT_FALSE(fs::exists(f.client->book_folder("b1")));
}

TEST(PcNetworkCommands, WithoutAClientTheTaskFails) {
  LibraryFixture f;
  ASSERT_EQ(pcclient::running_client(), nullptr);
  for (const char* name : {"pc_find", "pc_join", "pc_books", "pc_cover", "pc_sync", "pc_tv_state"}) {
    SCOPED_TRACE(name);
    const testing::Result r = f.call(name, R"({"ip":"127.0.0.2","port":1,"name":"x","refresh":true,"id":"a"})");
    EXPECT_FALSE(r.ok);
  }
}

}  // namespace
}  // namespace tavro::app
