// Removals of downloads through the dispatcher while the download thread is
// held on a slow PC, or amid the delete of the book's folder: a download
// asked for again after a removal stands, no removal's mark outlives the
// removals however they and downloads interleave, and removals of the book
// being fetched, however many, hold up no removal of another book.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "fixtures/wait.h"
#include "pc_network_fixture.h"
#include "pcclient/download_folder.h"
#include "pcclient/download_queue.h"
#include "pcclient/removal_marks.h"

namespace tavro::app {
namespace {

namespace fs = std::filesystem;
using fixtures::FakeAnswer;
using fixtures::FakePc;
using testing::answer_text;
using testing::dispatch;
using testing::NetworkFixture;
using testing::PoolShell;
using namespace std::chrono_literals;

// Book S of two files ("hello", "abc") and book T of one ("tide").
void offer_books(FakePc& pc) {
  pc.set_books(R"([{"id":"S","title":"Slow","files":[{"rel":"1.mp3","size":5},{"rel":"2.mp3","size":3}]},)"
               R"({"id":"T","title":"Tide","files":[{"rel":"1.mp3","size":4}]}])",
               "r1");
  pc.set_file("S", 0, "hello");
  pc.set_file("S", 1, "abc");
  pc.set_file("T", 0, "tide");
}

// The next book file sends two bytes of "hello", then nothing until the
// fake PC is released.
void slow_next_file(FakePc& pc) {
  FakeAnswer held = FakeAnswer::shaped(FakeAnswer::Shape::kStall, FakeAnswer::status(200, "hello"));
  held.stall_after = 2;
  pc.push_answer("/child/bookfile", held);
}

// The PC holds the next book file's request unanswered until released,
// then closes it: the download thread waits on it whatever is asked of it.
void hold_next_file(FakePc& pc) {
  pc.push_answer("/child/bookfile", FakeAnswer::shaped(FakeAnswer::Shape::kSilent, FakeAnswer::status(200)));
}

bool in_library(NetworkFixture& f, const std::string& id) {
  return f.pc_call("library").text.find("\"pc:" + id + "\"") != std::string::npos;
}

// A client joined to a fake PC offering S and T (has_list fetches the list),
// and the commands' shell whose tasks go to the program's pools.
struct Joined {
  FakePc pc;
  NetworkFixture f;
  PoolShell pool_shell;
  CommandEnv e{&pool_shell, f.shared(), f.client};

  // `adjust` changes the client's config after the patient time-outs.
  explicit Joined(const std::function<void(pcclient::ClientConfig&)>& adjust = {})
      : f(pc, [&adjust](pcclient::ClientConfig& c) {
          testing::patient(c);
          if (adjust) adjust(c);
        }) {
    offer_books(pc);
    f.client->set_parent({pc.ip(), pc.http_port(), pc.name(), pc.token()});
  }
  bool has_list() { return f.pc_call("pc_books", R"({"refresh":true})").ok; }
};

// Whether the answer has come, looked at once.
bool answered(fixtures::Answer& answer) {
  std::lock_guard lock(answer.mutex);
  return answer.count > 0;
}

// Holds a removal at the first of its steps on disk named `step` until
// opened.
class StepGate {
 public:
  explicit StepGate(std::string step) : step_(std::move(step)) {}
  int at(std::string_view step) {
    std::unique_lock lock(mutex_);
    if (step != step_ || reached_) return 0;
    reached_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    return 0;
  }
  void wait_reached() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return reached_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  const std::string step_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool open_ = false;
};

// pc_remove of the book being fetched, then pc_download of it again at
// each point of the removal where the page can ask: while the thread still
// waits on the slow file, and once the folder has been moved, amid its
// delete. The removal ends without an error, and the download asked for
// stands: the book is fetched again whole, after the removal's delete,
// into the library, and the queue ends empty.
TEST(PcRemoval, ADownloadAskedForAgainAfterARemovalStands) {
  for (const char* point : {"held", "delete"}) {
    SCOPED_TRACE(point);
    // The slow file alone holds the first row; the gate, the second.
    auto gate = std::make_shared<StepGate>("delete");
    const bool amid_delete = std::string_view(point) == "delete";
    Joined joined([&](pcclient::ClientConfig& c) {
      if (amid_delete) c.on_removal_step = [gate](std::string_view step, const fs::path&) { return gate->at(step); };
    });
    ASSERT_TRUE(joined.has_list());
    FakePc& pc = joined.pc;
    NetworkFixture& f = joined.f;
    CommandEnv& e = joined.e;
    slow_next_file(pc);
    ASSERT_EQ(answer_text(testing::call_with(e, "pc_download", R"({"id":"S"})")), "ok: null");
    ASSERT_TRUE(pc.wait_for_requests("/child/bookfile", 1));

    const std::shared_ptr<fixtures::Answer> removed = dispatch(e, "pc_remove", R"({"id":"S"})");
    if (!amid_delete) {
      EXPECT_EQ(answer_text(testing::call_with(e, "pc_download", R"({"id":"S"})")), "ok: null");
      pc.release();
    } else {
      pc.release();
      gate->wait_reached();
      EXPECT_EQ(answer_text(testing::call_with(e, "pc_download", R"({"id":"S"})")), "ok: null");
      gate->open();
    }
    EXPECT_EQ(answer_text(*removed), "ok: null");

    fixtures::wait_until([&] {
      return !f.client->downloads().worker_running() && f.client->downloads().ids().empty();
    });
    const fs::path folder = pcclient::book_folder(f.data(), "S");
    EXPECT_EQ(fixtures::read_text(folder / "1.mp3"), "hello");
    EXPECT_EQ(fixtures::read_text(folder / "2.mp3"), "abc");
    EXPECT_TRUE(in_library(f, "S"));
    EXPECT_EQ(f.client->pc_state().msg, "Download stopped") << "from the removed download";
    f.client->stop();
  }
}

// How the page's calls interleave with a removal of book S: those that come
// while the download thread is still held on S's slow file (before the
// folder moves), and those that come amid the delete of the moved folder.
// "pc_remove" joins the removal under way; "pc_download" asks for S again.
struct Interleaving {
  const char* name;
  std::vector<std::string> while_held;
  std::vector<std::string> amid_delete;
};

std::size_t removal_entries(NetworkFixture& f) {
  std::error_code ec;
  std::size_t n = 0;
  const fs::path removals = f.data() / pcclient::kDownloadsFolder / pcclient::kRemovalsFolder;
  for (fs::directory_iterator it(removals, ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

// However removals and downloads of one book interleave, every removal is
// answered, no mark is left once the last one ended, and the book asked for
// after them all is listed whole, across restarts.
TEST(PcRemoval, NoMarkOutlivesTheRemovalsHoweverCallsInterleave) {
  const Interleaving rows[] = {
      {"a second removal before the move", {"pc_remove"}, {}},
      {"a download, then a removal, before the move", {"pc_download", "pc_remove"}, {}},
      {"a second removal amid the delete", {}, {"pc_remove"}},
      {"a download, then a removal, amid the delete", {}, {"pc_download", "pc_remove"}},
      {"a removal, then a download, amid the delete", {}, {"pc_remove", "pc_download"}},
      {"a third removal after a download", {"pc_remove"}, {"pc_download", "pc_remove"}},
  };
  for (const Interleaving& row : rows) {
    SCOPED_TRACE(row.name);
    auto gate = std::make_shared<StepGate>("delete");
    Joined joined([gate](pcclient::ClientConfig& c) {
      c.on_removal_step = [gate](std::string_view step, const fs::path&) { return gate->at(step); };
    });
    ASSERT_TRUE(joined.has_list());
    FakePc& pc = joined.pc;
    NetworkFixture& f = joined.f;
    CommandEnv& e = joined.e;
    const bool held = !row.while_held.empty();
    if (held) slow_next_file(pc);
    ASSERT_EQ(answer_text(testing::call_with(e, "pc_download", R"({"id":"S"})")), "ok: null");
    if (held) {
      ASSERT_TRUE(pc.wait_for_requests("/child/bookfile", 1));
    } else {
      fixtures::wait_until([&] { return in_library(f, "S"); });
    }

    std::vector<std::shared_ptr<fixtures::Answer>> removals{dispatch(e, "pc_remove", R"({"id":"S"})")};
    const auto call = [&](const std::string& name) {
      if (name == "pc_remove") {
        removals.push_back(dispatch(e, "pc_remove", R"({"id":"S"})"));
      } else {
        EXPECT_EQ(answer_text(testing::call_with(e, name, R"({"id":"S"})")), "ok: null");
      }
    };
    for (const std::string& name : row.while_held) call(name);
    if (held) pc.release();
    gate->wait_reached();
    for (const std::string& name : row.amid_delete) call(name);
    gate->open();
    for (const auto& removed : removals) EXPECT_EQ(answer_text(*removed), "ok: null");
    const auto idle = [&] { return !f.client->downloads().worker_running() && f.client->downloads().ids().empty(); };
    fixtures::wait_until(idle);
    EXPECT_EQ(removal_entries(f), 0u) << "a mark outlived the removals";

    if (!in_library(f, "S")) {
      ASSERT_EQ(answer_text(testing::call_with(e, "pc_download", R"({"id":"S"})")), "ok: null");
      fixtures::wait_until([&] { return idle() && in_library(f, "S"); });
    }
    const fs::path folder = pcclient::book_folder(f.data(), "S");
    for (int start = 0; start <= 2; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      if (start > 0) f.restart();
      EXPECT_TRUE(in_library(f, "S"));
      EXPECT_EQ(fixtures::read_text(folder / "1.mp3"), "hello");
      EXPECT_EQ(fixtures::read_text(folder / "2.mp3"), "abc");
      EXPECT_TRUE(f.client->downloads().ids().empty());
    }
    f.client->stop();
  }
}

// Book X of one file, "tide", with a cover on the PC.
void offer_x(FakePc& pc) {
  pc.set_books(R"([{"id":"X","title":"Ex","cover":true,"files":[{"rel":"a.mp3","size":4}]}])", "r2");
  pc.set_file("X", 0, "tide");
}

// How the PC ends the request the download thread waits on when it is let
// go, after a stop was asked for the book: each is an ending other than
// the stop itself.
struct HeldEnding {
  const char* name;
  const char* path;  // the request held
  FakeAnswer answer;
  bool file_here = false;  // the book's file is in its folder already
};

std::vector<HeldEnding> held_endings() {
  using Shape = FakeAnswer::Shape;
  return {
      {"an error status", "/child/bookfile", FakeAnswer::shaped(Shape::kHeld, FakeAnswer::status(404))},
      {"a server error", "/child/bookfile", FakeAnswer::shaped(Shape::kHeld, FakeAnswer::status(500))},
      {"no reply", "/child/bookfile", FakeAnswer::shaped(Shape::kSilent, FakeAnswer::status(200))},
      {"nothing left to fetch", "/child/bookcover", FakeAnswer::shaped(Shape::kHeld, FakeAnswer::status(404)),
       true},
  };
}

// pc_remove or pc_cancel of the book being fetched, then pc_download of it
// again, while the PC holds the request the thread waits on; the PC then
// ends that request some other way than the stop would. The download asked
// for again stands: the book is fetched anew and whole, the queue ends
// empty, and the message line says nothing of the stopped run.
TEST(PcRemoval, ADownloadAskedForAgainStandsHoweverTheStoppedRunEnds) {
  for (const char* stop : {"pc_remove", "pc_cancel"}) {
    for (const HeldEnding& ending : held_endings()) {
      SCOPED_TRACE(std::string(stop) + ", " + ending.name);
      Joined joined;
      offer_x(joined.pc);
      ASSERT_TRUE(joined.has_list());
      FakePc& pc = joined.pc;
      NetworkFixture& f = joined.f;
      CommandEnv& e = joined.e;
      const fs::path folder = pcclient::book_folder(f.data(), "X");
      if (ending.file_here) {
        fs::create_directories(folder);
        fixtures::write_file(folder / "a.mp3", "tide");
      }
      pc.push_answer(ending.path, ending.answer);
      ASSERT_EQ(answer_text(testing::call_with(e, "pc_download", R"({"id":"X"})")), "ok: null");
      ASSERT_TRUE(pc.wait_for_requests(ending.path, 1));

      const std::shared_ptr<fixtures::Answer> stopped = dispatch(e, stop, R"({"id":"X"})");
      ASSERT_EQ(answer_text(testing::call_with(e, "pc_download", R"({"id":"X"})")), "ok: null");
      pc.release();
      EXPECT_EQ(answer_text(*stopped), "ok: null");

      fixtures::wait_until([&] {
        return !f.client->downloads().worker_running() && f.client->downloads().ids().empty();
      });
      EXPECT_EQ(fixtures::read_text(folder / "a.mp3"), "tide");
      EXPECT_TRUE(in_library(f, "X"));
      const std::string msg = f.client->pc_state().msg;
      EXPECT_TRUE(msg.empty() || msg == "Download stopped") << msg;
      f.client->stop();
    }
  }
}

// pc_remove of the book being fetched twice (a double click), then of a
// book already here: the third removal is answered while the first two
// still wait for the held transfer, and once the PC lets go all three are.
TEST(PcRemoval, ADoubleRemovalHoldsUpNoOther) {
  Joined joined;
  ASSERT_TRUE(joined.has_list());
  FakePc& pc = joined.pc;
  NetworkFixture& f = joined.f;
  CommandEnv& e = joined.e;
  ASSERT_EQ(answer_text(testing::call_with(e, "pc_download", R"({"id":"T"})")), "ok: null");
  fixtures::wait_until([&] { return in_library(f, "T"); });
  hold_next_file(pc);
  ASSERT_EQ(answer_text(testing::call_with(e, "pc_download", R"({"id":"S"})")), "ok: null");
  ASSERT_TRUE(pc.wait_for_requests("/child/bookfile", 2));

  const std::shared_ptr<fixtures::Answer> first = dispatch(e, "pc_remove", R"({"id":"S"})");
  const std::shared_ptr<fixtures::Answer> second = dispatch(e, "pc_remove", R"({"id":"S"})");
  const std::shared_ptr<fixtures::Answer> other = dispatch(e, "pc_remove", R"({"id":"T"})");
  {
    // A liveness bound, far above what a delete takes however busy the
    // machine, far below the held transfer's 20 s.
    std::unique_lock lock(other->mutex);
    EXPECT_TRUE(other->done.wait_for(lock, 10s, [&] { return other->count > 0; }));
  }
  EXPECT_EQ(answer_text(*other), "ok: null");
  EXPECT_FALSE(fs::exists(pcclient::book_folder(f.data(), "T")));
  EXPECT_FALSE(answered(*first));
  EXPECT_FALSE(answered(*second));
  EXPECT_TRUE(fs::exists(pcclient::book_folder(f.data(), "S"))) << "still held";

  pc.release();
  EXPECT_EQ(answer_text(*first), "ok: null");
  EXPECT_EQ(answer_text(*second), "ok: null");
  EXPECT_FALSE(fs::exists(pcclient::book_folder(f.data(), "S")));
  EXPECT_TRUE(f.client->downloads().ids().empty());
  EXPECT_EQ(f.pc_call("library").text, "[]");
  f.client->stop();
}

}  // namespace
}  // namespace tavro::app
