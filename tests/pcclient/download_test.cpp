// Downloads against a fake PC on loopback: a whole book into its folder and
// into the library, resumed part files, how each failure leaves the queue,
// `msg` and `online`, hostile file names, stops (cancel, forget, remove)
// while a transfer stalls and before the book's folder exists, and the one
// download thread.

#include <atomic>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "fixtures/book_removal.h"
#include "fixtures/wait.h"
#include "base/part_file.h"
#include "pcbooks/pc_book_json.h"
#include "pcclient/book_list.h"
#include "pcclient/client_files.h"
#include "pcclient/download_control.h"
#include "pcclient/download_folder.h"
#include "pcclient/download_queue.h"
#include "pcclient/download_worker.h"
#include "pcclient/pc_library.h"

namespace tavro::pcclient {
namespace {

namespace fs = std::filesystem;
using fixtures::FakeAnswer;
using fixtures::FakePc;
using fixtures::wait_until;
using testing::JoinedFixture;
using Shape = FakeAnswer::Shape;

constexpr char kPng[] = "\x89PNG\r\n\x1a\nrest";

// A book "b1" of two files, 01.mp3 (5 bytes, "hello") and cd2/02.mp3 (3
// bytes, "abc"), with a cover.
void offer_book(FakePc& pc, std::string extra_books = "") {
  pc.set_books(R"([{"id":"b1","title":"Harbour","cover":true,"dur":20,)"
               R"("files":[{"rel":"01.mp3","size":5,"dur":10},{"rel":"cd2/02.mp3","size":3,"dur":10,"start":10}]})" +
                   extra_books + "]",
               "r1");
  pc.set_file("b1", 0, "hello");
  pc.set_file("b1", 1, "abc");
  pc.set_cover("b1", kPng);
}

// "hello" for a file, of which only the first `sent` bytes come until the
// fake PC is released.
FakeAnswer stalled_hello(std::size_t sent) {
  FakeAnswer hang = FakeAnswer::shaped(Shape::kStall, FakeAnswer::status(200, "hello"));
  hang.stall_after = sent;
  return hang;
}

struct DownloadFixture : JoinedFixture {
  // Receives wait long, so a slow machine fails no transfer; a test that
  // needs a stalled transfer to fail asks for `short_reads` (500 ms).
  // `adjust` changes the config last.
  explicit DownloadFixture(FakePc& pc, bool short_reads = false, const std::function<void(ClientConfig&)>& adjust = {})
      : JoinedFixture(pc, {}, false, [short_reads, &adjust](ClientConfig& c) {
          c.timeouts.request_read = c.timeouts.cover_read = std::chrono::seconds(20);
          if (!short_reads) c.timeouts.file_read = std::chrono::seconds(20);
          if (adjust) adjust(c);
        }) {
    refresh_pc_books(*client, true);
  }
  fs::path folder(const std::string& id = "b1") const { return client->book_folder(id); }
  void wait_idle() const {
    wait_until([&] { return !client->downloads().worker_running(); });
  }
  void download(const std::string& id = "b1") {
    ASSERT_TRUE(request_download(client.get(), id).ok());
    wait_idle();
  }
};

std::vector<std::string> library_ids(const PcClient& client) {
  std::vector<std::string> ids;
  for (const records::Book& b : pc_library_books(&client)) ids.push_back(b.id);
  return ids;
}

TEST(Download, WholeBookIntoItsFolderAndTheLibrary) {
  FakePc pc;
  offer_book(pc);
  DownloadFixture f(pc);
  EXPECT_EQ(request_download(nullptr, "b1").message(), kJoinFirst);
  f.download();

  const fs::path folder = f.folder();
  EXPECT_EQ(fixtures::read_text(folder / "01.mp3"), "hello");
  EXPECT_EQ(fixtures::read_text(folder / "cd2" / "02.mp3"), "abc");
  EXPECT_EQ(fixtures::read_text(folder / "cover.png"), std::string(kPng));
  EXPECT_EQ(fixtures::read_text(folder / kDoneMarker), "");
  EXPECT_FALSE(fs::exists(folder / ".01.mp3.part"));
  const PcState state = f.client->pc_state();
  EXPECT_EQ(state.queue, std::vector<std::string>{});
  EXPECT_EQ(state.dl, "");
  EXPECT_EQ(state.msg, "");
  EXPECT_TRUE(state.online);
  EXPECT_EQ(state.rev, 1u);

  const std::vector<records::Book> books = pc_library_books(f.client.get());
  ASSERT_EQ(books.size(), 1u);
  EXPECT_EQ(books[0].id, "pc:b1");
  EXPECT_EQ(books[0].title, "Harbour");
  EXPECT_EQ(books[0].dir, folder.string());
  EXPECT_EQ(books[0].cover, (folder / "cover.png").string());
  ASSERT_EQ(books[0].files.size(), 2u);
  EXPECT_EQ(books[0].files[1].path, (folder / "cd2" / "02.mp3").string());
  EXPECT_EQ(books[0].files[1].start, 10.0);
  // The token goes with every request, the cover before the files.
  const std::vector<fixtures::FakeRequest> seen = pc.requests();
  ASSERT_GE(seen.size(), 4u);
  EXPECT_EQ(seen[1].path, "/child/bookcover");
  EXPECT_EQ(seen[2].query, "t=tok%2F1%20%2B%26&id=b1&i=0");
  EXPECT_EQ(seen[2].range, "");

  // Listed again, the book is "done"; a second download fetches nothing.
  EXPECT_EQ(refresh_pc_books(*f.client, false)[0].here, "done");
  const std::size_t asked = pc.requests().size();
  f.download();
  EXPECT_EQ(pc.requests().size(), asked);
}

TEST(Download, ResumeTable) {
  struct Row {
    const char* name;
    std::optional<std::string> part;  // the part file of 01.mp3 before the download
    std::optional<FakeAnswer> answer;  // what the PC sends for it instead of its own answer
    std::string range;                 // the Range header sent
  };
  const Row rows[] = {
      {"206 appends", "hel", std::nullopt, "bytes=3-"},
      {"200 starts over", "xx", FakeAnswer::status(200, "hello"), "bytes=2-"},
      {"a part as long as the file starts over", "hellx", std::nullopt, ""},
      {"a longer part starts over", "hello world", std::nullopt, ""},
      // Only a resume appends: a 206 to a request from the start is the
      // whole file.
      {"206 from the start", "hellohello", FakeAnswer::status(206, "hello"), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakePc pc;
    offer_book(pc);
    DownloadFixture f(pc);
    if (row.part) f.write(f.folder() / ".01.mp3.part", *row.part);
    if (row.answer) pc.push_answer("/child/bookfile", *row.answer);
    f.download();
    EXPECT_EQ(fixtures::read_text(f.folder() / "01.mp3"), "hello");
    EXPECT_EQ(f.client->pc_state().msg, "");
    const std::vector<fixtures::FakeRequest> files = pc.requests_for("/child/bookfile");
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files[0].range, row.range);
  }
}

TEST(Download, FilesOfSizeZero) {
  FakePc pc;
  pc.set_books(R"([{"id":"z","files":[{"rel":"empty.mp3"},{"rel":"any.mp3"}]}])", "r1");
  pc.set_file("z", 0, "");
  pc.set_file("z", 1, "unsized");
  DownloadFixture f(pc);
  f.write(f.folder("z") / ".any.mp3.part", "old");  // never resumed
  f.download("z");
  EXPECT_EQ(fixtures::read_text(f.folder("z") / "empty.mp3"), "");
  EXPECT_EQ(fixtures::read_text(f.folder("z") / "any.mp3"), "unsized");
  EXPECT_EQ(pc.requests_for("/child/bookfile")[1].range, "");
  // An empty target counts as present; one of 7 bytes is not of size 0.
  fs::remove(f.folder("z") / kDoneMarker);
  f.download("z");
  const std::vector<fixtures::FakeRequest> files = pc.requests_for("/child/bookfile");
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[2].param("i"), "1");
}

TEST(Download, FailureTable) {
  const std::string waiting = "Waiting for Den PC - 1 book will download when it can be reached";
  struct Row {
    const char* name;
    bool online_before;
    std::optional<FakeAnswer> answer;  // for 01.mp3; nothing: no PC at the stored address
    std::vector<std::string> queue;    // after the thread ended
    std::string msg;
    bool online;
  };
  const std::vector<Row> rows = {
      {"no reply", true, std::nullopt, {"b1"}, waiting, false},
      {"broken off", true, stalled_hello(2), {"b1"}, waiting, false},
      {"short", true, FakeAnswer::status(200, "hel"), {"b1"}, waiting, false},
      {"too long", true, FakeAnswer::status(200, "hello and more"), {"b1"}, waiting, false},
      {"401", true, FakeAnswer::status(401), {}, "Den PC no longer lets this phone in - JOIN again", true},
      {"404", true, FakeAnswer::status(404), {}, "Den PC answered 404 for 01.mp3", true},
      // Another request left `online` false; this book's own failure is an
      // answer, so the book leaves the queue with its text.
      {"404 while offline before", false, FakeAnswer::status(404), {}, "Den PC answered 404 for 01.mp3", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakePc pc;
    offer_book(pc);
    DownloadFixture f(pc, /*short_reads=*/std::string_view(row.name) == "broken off");
    if (row.answer) {
      pc.push_answer("/child/bookfile", *row.answer);
    } else {
      Parent gone = testing::parent_of(pc);
      gone.port = 1;  // nothing listens there
      f.client->set_parent(gone);
    }
    f.client->set_online(row.online_before);
    f.download();
    const PcState state = f.client->pc_state();
    EXPECT_EQ(state.queue, row.queue);
    EXPECT_EQ(state.msg, row.msg);
    EXPECT_EQ(state.online, row.online);
    EXPECT_EQ(state.dl, "");
    EXPECT_FALSE(fs::exists(f.folder() / kDoneMarker));
    EXPECT_FALSE(fs::exists(f.folder() / "01.mp3"));
    // Not one byte past the file's size reaches the disk.
    std::error_code ec;
    const std::uintmax_t part = fs::file_size(f.folder() / ".01.mp3.part", ec);
    EXPECT_LE(ec ? 0 : part, 5u);
  }
}

TEST(Download, WaitingTextCountsTheQueueAndNamesThePcWhenForgotten) {
  EXPECT_EQ(waiting_text("Den PC", 3), "Waiting for Den PC - 3 books will download when it can be reached");
  EXPECT_EQ(waiting_text("Den PC", 0), "Waiting for Den PC - 0 books will download when it can be reached");

  FakePc pc;
  offer_book(pc, R"(,{"id":"b2"},{"id":"b3"})");
  DownloadFixture f(pc);
  Parent gone = testing::parent_of(pc);
  gone.port = 1;
  f.client->set_parent(gone);
  f.client->downloads().add({"b1", "b2", "b3"});  // all queued before the thread starts
  resume_downloads(f.client.get());
  f.wait_idle();
  EXPECT_EQ(f.client->pc_state().msg, "Waiting for Den PC - 3 books will download when it can be reached");

  // The PC forgotten while a request for a file gets no answer: when it
  // times out, the message names "the PC".
  FakePc silent;
  offer_book(silent);
  DownloadFixture g(silent, /*short_reads=*/true);
  silent.push_answer("/child/bookfile", FakeAnswer::shaped(Shape::kSilent, FakeAnswer::status(200)));
  ASSERT_TRUE(request_download(g.client.get(), "b1").ok());
  ASSERT_TRUE(silent.wait_for_requests("/child/bookfile", 1));
  g.client->forget_pc();
  g.wait_idle();
  EXPECT_EQ(g.client->pc_state().msg, "Waiting for the PC - 0 books will download when it can be reached");
}

TEST(Download, HostileFileNamesWriteNothingAndAreRefused) {
  const char* const books[] = {
      R"([{"id":"x","files":[{"rel":"../escape.mp3","size":1}]}])",
      R"([{"id":"x","files":[{"rel":"done","size":1}]}])",
      R"([{"id":"x","files":[{"rel":"a.mp3","size":1},{"rel":"A.mp3/../a.mp3","size":1}]}])",
      R"([{"id":"x","files":[{"rel":"a.mp3","size":1},{"rel":"a.mp3","size":1}]}])",
  };
  for (const char* listed : books) {
    SCOPED_TRACE(listed);
    FakePc pc;
    pc.set_books(listed, "r1");
    pc.set_file("x", 0, "1");
    DownloadFixture f(pc);
    f.download("x");
    EXPECT_EQ(f.client->pc_state().msg, kStrangeFileName);
    EXPECT_TRUE(pc.requests_for("/child/bookfile").empty());
    EXPECT_FALSE(fs::exists(f.folder("x").parent_path() / "escape.mp3"));
    EXPECT_FALSE(fs::exists(f.folder("x") / kDoneMarker));
    EXPECT_TRUE(f.client->downloads().ids().empty());
  }
}

// What a stop leaves behind: the book off the queue and out of the
// library, "Download stopped", and for remove no folder.
TEST(Download, StopsDuringAStalledTransfer) {
  enum class Stop { kCancel, kForget, kRemove };
  for (Stop stop : {Stop::kCancel, Stop::kForget, Stop::kRemove}) {
    SCOPED_TRACE(static_cast<int>(stop));
    FakePc pc;
    offer_book(pc);
    DownloadFixture f(pc);
    pc.push_answer("/child/bookfile", stalled_hello(2));
    ASSERT_TRUE(request_download(f.client.get(), "b1").ok());
    ASSERT_TRUE(pc.wait_for_requests("/child/bookfile", 1));
    EXPECT_EQ(f.client->downloading(), "b1");
    std::thread remover;
    if (stop == Stop::kCancel) f.client->downloads().cancel("b1");
    if (stop == Stop::kForget) f.client->forget_pc();
    if (stop == Stop::kRemove) {
      remover = std::thread([&] { EXPECT_TRUE(fixtures::remove_book(*f.client, "b1").ok()); });
      wait_until([&] { return f.client->downloads().stop_asked(); });
    }
    pc.release();
    if (remover.joinable()) remover.join();
    f.wait_idle();
    EXPECT_EQ(f.client->pc_state().msg, kDownloadStopped);
    EXPECT_TRUE(f.client->downloads().ids().empty());
    EXPECT_TRUE(library_ids(*f.client).empty());
    EXPECT_FALSE(fs::exists(f.folder() / kDoneMarker));
    EXPECT_EQ(fs::exists(f.folder()), stop != Stop::kRemove);
    // The part file stays for a later download.
    if (stop == Stop::kCancel) {
      EXPECT_TRUE(fs::exists(f.folder() / ".01.mp3.part"));
    }
    EXPECT_FALSE(fs::exists(f.folder() / "01.mp3"));
  }
}

// A stop that comes after the book left the queue but before its folder
// and book.json exist reaches the thread all the same.
TEST(Download, StopsBeforeTheBookHasAFolder) {
  enum class Stop { kCancel, kForget, kRemove };
  for (Stop stop : {Stop::kCancel, Stop::kForget, Stop::kRemove}) {
    SCOPED_TRACE(static_cast<int>(stop));
    FakePc pc;
    offer_book(pc);
    std::mutex m;
    std::condition_variable cv;
    bool taken = false;
    bool go_on = false;
    JoinedFixture joined(pc);
    // The same client setup as DownloadFixture, with the thread held just
    // after it took its book.
    auto client = joined.open([&](ClientConfig& c) {
      testing::use_short_waits(c);
      c.on_book_taken = [&](const std::string&) {
        std::unique_lock lock(m);
        taken = true;
        cv.notify_all();
        cv.wait(lock, [&] { return go_on; });
      };
    });
    client->set_parent(testing::parent_of(pc));
    refresh_pc_books(*client, true);
    ASSERT_TRUE(request_download(client.get(), "b1").ok());
    {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return taken; });
    }
    EXPECT_EQ(client->downloading(), "");  // pc_state does not show it yet
    std::thread remover;
    if (stop == Stop::kCancel) client->downloads().cancel("b1");
    if (stop == Stop::kForget) client->forget_pc();
    if (stop == Stop::kRemove) {
      remover = std::thread([&] { EXPECT_TRUE(fixtures::remove_book(*client, "b1").ok()); });
      wait_until([&] { return client->downloads().stop_asked(); });
    }
    {
      std::lock_guard lock(m);
      go_on = true;
    }
    cv.notify_all();
    if (remover.joinable()) remover.join();
    wait_until([&] { return !client->downloads().worker_running(); });
    EXPECT_TRUE(library_ids(*client).empty());
    EXPECT_FALSE(fs::exists(client->book_folder("b1") / kDoneMarker));
    EXPECT_TRUE(pc.requests_for("/child/bookfile").empty());
    if (stop == Stop::kRemove) {
      EXPECT_FALSE(fs::exists(client->book_folder("b1")));
    }
    client->stop();
  }
}

TEST(Download, OneThreadAtATime) {
  FakePc pc;
  offer_book(pc, R"(,{"id":"b2","files":[{"rel":"x.mp3","size":5}]})");
  pc.set_file("b2", 0, "hello");
  // Every thread the client starts passes here; only request_download
  // starts one while the callers run.
  auto started = std::make_shared<std::atomic<int>>(0);
  DownloadFixture f(pc, false, [started](ClientConfig& c) { c.before_thread_start = [started] { ++*started; }; });
  pc.push_answer("/child/bookfile", stalled_hello(1));
  const int before = *started;
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i) {
    callers.emplace_back([&, i] { EXPECT_TRUE(request_download(f.client.get(), i % 2 ? "b1" : "b2").ok()); });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(*started - before, 1) << "one download thread for four calls";
  ASSERT_TRUE(pc.wait_for_requests("/child/bookfile", 1));
  EXPECT_EQ(pc.requests_for("/child/bookfile").size(), 1u);
  pc.release();
  f.wait_idle();
  EXPECT_EQ(library_ids(*f.client).size(), 2u);
  EXPECT_EQ(pc.requests_for("/child/bookfile").size(), 3u);
}

// A download thread that fails leaves no flag behind: the next book
// starts a new one.
TEST(Download, AThreadThatFailsLetsTheNextStart) {
  FakePc pc;
  offer_book(pc);
  JoinedFixture joined(pc);
  std::atomic<int> taken = 0;
  auto client = joined.open([&](ClientConfig& c) {
    testing::use_short_waits(c);
    c.on_book_taken = [&](const std::string&) {
      if (taken++ == 0) throw std::runtime_error("the download thread fails");
    };
  });
  client->set_parent(testing::parent_of(pc));
  refresh_pc_books(*client, true);
  ASSERT_TRUE(request_download(client.get(), "b1").ok());
  wait_until([&] { return taken == 1 && !client->downloads().worker_running(); });
  resume_downloads(client.get());
  wait_until([&] { return taken == 2 && !client->downloads().worker_running(); });
  EXPECT_EQ(library_ids(*client), std::vector<std::string>{"pc:b1"});
  client->stop();
}

TEST(Download, StartUpQueuesButStartsOnlyWhenJoined) {
  testing::ClientFixture f;
  f.write(kQueueFile, R"(["b","a","b"])");
  f.write(std::filesystem::path(kDownloadsFolder) / "f" / kBookFile, R"({"id":"c"})");
  f.write(std::filesystem::path(kDownloadsFolder) / "g" / kBookFile, R"({"id":"a"})");
  auto client = f.open();
  EXPECT_EQ(client->downloads().ids(), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_FALSE(client->downloads().worker_running());
  resume_downloads(client.get());  // not joined: nothing starts
  EXPECT_FALSE(client->downloads().worker_running());
  EXPECT_EQ(client->downloads().ids(), (std::vector<std::string>{"b", "a", "c"}));
  // The person sees why nothing moves.
  EXPECT_EQ(client->pc_state().msg, "Waiting for the PC - 3 books will download when it can be reached");
}

// A saved queue whose books are not on the stored list (none is stored)
// waits while the PC cannot be asked; once it answers, only a book missing
// from its own list leaves the queue.
TEST(Download, ABookNotOnTheStoredListWaitsForThePcsList) {
  FakePc pc;
  offer_book(pc);
  testing::ClientFixture f;
  f.write(kQueueFile, R"(["gone","b1"])");
  auto client = f.open(testing::use_short_waits);
  Parent away = testing::parent_of(pc);
  away.port = 1;  // nothing listens there
  client->set_parent(away);
  resume_downloads(client.get());
  wait_until([&] { return !client->downloads().worker_running(); });
  EXPECT_EQ(client->downloads().ids(), (std::vector<std::string>{"gone", "b1"}));
  EXPECT_EQ(client->pc_state().msg, "Waiting for Den PC - 2 books will download when it can be reached");

  client->set_parent(testing::parent_of(pc));
  resume_downloads(client.get());
  wait_until([&] { return !client->downloads().worker_running(); });
  EXPECT_EQ(client->downloads().ids(), std::vector<std::string>{});
  EXPECT_EQ(library_ids(*client), std::vector<std::string>{"pc:b1"});
  client->stop();
}

// A book asked for again right after its download was stopped is the
// person's latest wish: it stays queued and is downloaded.
TEST(Download, ABookAskedForAgainRightAfterACancelIsDownloaded) {
  FakePc pc;
  offer_book(pc);
  DownloadFixture f(pc);
  pc.push_answer("/child/bookfile", stalled_hello(2));
  ASSERT_TRUE(request_download(f.client.get(), "b1").ok());
  ASSERT_TRUE(pc.wait_for_requests("/child/bookfile", 1));
  f.client->downloads().cancel("b1");
  ASSERT_TRUE(request_download(f.client.get(), "b1").ok());
  pc.release();
  f.wait_idle();
  EXPECT_EQ(f.client->downloads().ids(), std::vector<std::string>{});
  EXPECT_EQ(library_ids(*f.client), std::vector<std::string>{"pc:b1"});
  EXPECT_EQ(fixtures::read_text(f.folder() / "01.mp3"), "hello");
}

// The names the download writes beside a book's files while it saves its
// own (temporary names included) are names no file of the PC can take.
TEST(Download, BookFilesNamedLikeTheFolderTemporariesStayIntact) {
  FakePc pc;
  pc.set_books(R"([{"id":"b1","cover":true,"files":[{"rel":"done.tmp","size":5},{"rel":"cover.tmp","size":3}]}])",
               "r1");
  pc.set_file("b1", 0, "hello");
  pc.set_file("b1", 1, "abc");
  pc.set_cover("b1", kPng);
  DownloadFixture f(pc);
  f.download();
  EXPECT_EQ(f.client->pc_state().msg, "");
  EXPECT_EQ(fixtures::read_text(f.folder() / "done.tmp"), "hello");
  EXPECT_EQ(fixtures::read_text(f.folder() / "cover.tmp"), "abc");
  EXPECT_EQ(fixtures::read_text(f.folder() / "cover.png"), std::string(kPng));
  EXPECT_EQ(fixtures::read_text(f.folder() / kDoneMarker), "");
  EXPECT_EQ(library_ids(*f.client), std::vector<std::string>{"pc:b1"});
}

// book.json and the done marker fail with the I/O error's text, its code
// included, as every other file of the download does.
TEST(Download, OwnFilesThatCannotBeWrittenSayTheSystemError) {
  for (const char* blocked : {kBookFile, kDoneMarker}) {
    SCOPED_TRACE(blocked);
    FakePc pc;
    offer_book(pc);
    DownloadFixture f(pc);
    // A folder in the file's place, with something in it, takes no rename.
    fs::create_directories(f.folder() / blocked / "x");
    f.download();
    EXPECT_EQ(f.client->pc_state().msg, "Is a directory (os error 21)");
    EXPECT_TRUE(library_ids(*f.client).empty());
  }
}

// A stop that comes when the book has no file left to receive changes
// nothing: the book is finished.
TEST(Download, AStopAfterTheLastFileIsLetGo) {
  FakePc pc;
  pc.set_books(R"([{"id":"b1","cover":true,"files":[]}])", "r1");
  pc.push_answer("/child/bookcover", FakeAnswer::shaped(Shape::kStall, FakeAnswer::status(200, kPng)));
  DownloadFixture f(pc);
  ASSERT_TRUE(request_download(f.client.get(), "b1").ok());
  ASSERT_TRUE(pc.wait_for_requests("/child/bookcover", 1));
  f.client->downloads().cancel("b1");
  pc.release();
  f.wait_idle();
  EXPECT_EQ(f.client->pc_state().msg, "");
  EXPECT_TRUE(fs::exists(f.folder() / kDoneMarker));
  EXPECT_EQ(library_ids(*f.client), std::vector<std::string>{"pc:b1"});
}

// A removal answered ok is final: whatever the download thread was waiting
// for when it came (a slow list, a trickling cover), nothing of the book is
// written afterwards, nothing more of it is asked for, and a restart neither
// queues it nor shows it. The removal waits for the thread to let go of the
// book, which the trickle here makes take longer than one connect and one
// file receive (the fixed wait of earlier builds).
TEST(Download, ARemovedBookStaysRemovedWhileTheThreadWaitsOnTheNetwork) {
  enum class Slow { kList, kCover };
  for (Slow slow : {Slow::kList, Slow::kCover}) {
    SCOPED_TRACE(slow == Slow::kList ? "slow list" : "trickling cover");
    FakePc pc;
    pc.set_books(R"([{"id":"ghost","cover":true,"files":[{"rel":"sub/01.mp3","size":5}]}])", "r1");
    pc.set_file("ghost", 0, "hello");
    pc.set_cover("ghost", kPng);
    const std::string path = slow == Slow::kList ? "/child/books" : "/child/bookcover";
    // One byte every 5 ms, some 2 s for either answer: well past the
    // 0.2 s + 0.1 s + 1 s that a removal waited before.
    const std::string padding(300, ' ');
    FakeAnswer drip = FakeAnswer::shaped(
        Shape::kDrip, slow == Slow::kList
                          ? FakeAnswer::status(200, R"({"books":[{"id":"ghost","cover":true,)"
                                                    R"("files":[{"rel":"sub/01.mp3","size":5}]}]})" + padding)
                          : FakeAnswer::status(200, std::string(kPng) + padding));
    drip.drip_gap = std::chrono::milliseconds(5);
    {
      JoinedFixture joined(pc);
      auto client = joined.open([](ClientConfig& c) {
        testing::use_short_waits(c);
        c.timeouts.connect = std::chrono::milliseconds(200);
        c.timeouts.file_read = std::chrono::milliseconds(100);
        c.timeouts.request_read = c.timeouts.cover_read = std::chrono::seconds(20);
      });
      client->set_parent(testing::parent_of(pc));
      // The slow list: none is stored, so the thread asks the PC for it.
      if (slow == Slow::kCover) refresh_pc_books(*client, true);
      pc.push_answer(path, drip);
      ASSERT_TRUE(request_download(client.get(), "ghost").ok());
      ASSERT_TRUE(pc.wait_for_requests(path, 1));
      EXPECT_TRUE(fixtures::remove_book(*client, "ghost").ok());
      const std::size_t asked = pc.requests().size();
      // Whatever the thread still does, it does without this book.
      wait_until([&] { return !client->downloads().worker_running(); });
      EXPECT_FALSE(fs::exists(client->book_folder("ghost")));
      EXPECT_EQ(pc.requests().size(), asked);
      EXPECT_TRUE(pc.requests_for("/child/bookfile").empty());
      EXPECT_TRUE(library_ids(*client).empty());
      client->stop();
      // The next start finds nothing to queue and nothing to show.
      auto again = joined.open(testing::use_short_waits);
      EXPECT_TRUE(again->downloads().ids().empty());
      EXPECT_TRUE(library_ids(*again).empty());
      EXPECT_FALSE(fs::exists(again->book_folder("ghost")));
      again->stop();
    }
  }
}

// A book file's head comes within the total of one request: a PC that
// trickles it holds the book (and a removal that waits for the thread) no
// longer than any other request. The body, once the head is in, may take
// longer than that total.
TEST(Download, AFileHeadComesWithinOneRequestsTotal) {
  for (bool head_trickles : {true, false}) {
    SCOPED_TRACE(head_trickles ? "the head trickles" : "the body trickles");
    FakePc pc;
    pc.set_books(R"([{"id":"b1","files":[{"rel":"01.mp3","size":40}]}])", "r1");
    const std::string body(40, 'x');
    pc.set_file("b1", 0, body);
    // The head a byte every 20 ms (some 0.8 s); or the head at once and
    // the body held back for 0.6 s.
    FakeAnswer slow = FakeAnswer::shaped(Shape::kDrip, FakeAnswer::status(200, body));
    slow.drip_gap = std::chrono::milliseconds(20);
    if (!head_trickles) {
      slow = FakeAnswer::shaped(Shape::kStall, FakeAnswer::status(200, body));
      slow.stall_after = 10;
    }
    DownloadFixture f(pc, false, [](ClientConfig& c) { c.timeouts.request_total = std::chrono::milliseconds(300); });
    pc.push_answer("/child/bookfile", slow);
    ASSERT_TRUE(request_download(f.client.get(), "b1").ok());
    if (!head_trickles) {
      ASSERT_TRUE(pc.wait_for_requests("/child/bookfile", 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      pc.release();
    }
    f.wait_idle();
    if (head_trickles) {
      EXPECT_EQ(f.client->pc_state().msg, "Waiting for Den PC - 1 book will download when it can be reached");
      EXPECT_FALSE(fs::exists(f.folder() / kDoneMarker));
    } else {
      EXPECT_EQ(fixtures::read_text(f.folder() / "01.mp3"), body);
    }
  }
}

std::mutex g_steps_mutex;
std::vector<std::pair<DurableStep, fs::path>> g_steps;

void record_step(DurableStep step, const fs::path& path) {
  std::lock_guard lock(g_steps_mutex);
  g_steps.emplace_back(step, path);
}

// A finished download is on the disk before its done mark: every file is
// synced through its part file before the rename that puts it in place, and
// the book folder (with its sub-folders) is synced after the last file went
// in and before the done mark is.
TEST(Download, EveryFileIsSyncedBeforeItsRenameAndTheFolderBeforeTheDoneMark) {
  FakePc pc;
  offer_book(pc);
  DownloadFixture f(pc);
  {
    std::lock_guard lock(g_steps_mutex);
    g_steps.clear();
  }
  set_durable_observer(record_step);
  f.download();
  set_durable_observer(nullptr);
  ASSERT_TRUE(fs::exists(f.folder() / kDoneMarker));
  std::vector<std::pair<DurableStep, fs::path>> steps;
  {
    std::lock_guard lock(g_steps_mutex);
    steps = g_steps;
  }
  auto index_of = [&](DurableStep step, const fs::path& path, std::size_t from = 0) {
    for (std::size_t i = from; i < steps.size(); ++i) {
      if (steps[i].first == step && steps[i].second == path) return i;
    }
    return steps.size();
  };
  const std::size_t done = index_of(DurableStep::kRenamed, f.folder() / kDoneMarker);
  ASSERT_LT(done, steps.size());
  for (const fs::path& rel : {fs::path("01.mp3"), fs::path("cd2") / "02.mp3"}) {
    SCOPED_TRACE(rel.string());
    const fs::path target = f.folder() / rel;
    const std::size_t synced = index_of(DurableStep::kFileSynced, part_path_for(target));
    const std::size_t renamed = index_of(DurableStep::kRenamed, target);
    ASSERT_LT(renamed, steps.size());
    EXPECT_LT(synced, renamed);
    // Its folder is synced after the rename and before the done mark.
    const std::size_t folder_synced = index_of(DurableStep::kFolderSynced, target.parent_path(), renamed);
    EXPECT_LT(folder_synced, done);
  }
  // The book folder itself, after the sub-folder's last file went in.
  const std::size_t last_rename = index_of(DurableStep::kRenamed, f.folder() / "cd2" / "02.mp3");
  EXPECT_LT(index_of(DurableStep::kFolderSynced, f.folder(), last_rename), done);
}

}  // namespace
}  // namespace tavro::pcclient
