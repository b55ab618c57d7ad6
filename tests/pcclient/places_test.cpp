// Places both ways and the TV remote, against a fake PC on loopback: the
// places sync (the worked example end to end, place times, the merge, the
// queueing rule between twins, a failing push, the list-refresh clock), the
// place push's throttle on the monotonic clock, the sync thread surviving a
// failed run, and the TV commands.

#include <atomic>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "fixtures/wait.h"
#include "json/reader.h"
#include "json/writer.h"
#include "library/library_state.h"
#include "pcclient/book_list.h"
#include "pcclient/place_push.h"
#include "pcclient/places_sync.h"
#include "pcclient/tv_remote.h"
#include "records/progress.h"
#include "pcclient/pc_library.h"

namespace tavro::pcclient {
namespace {

namespace fs = std::filesystem;
using fixtures::FakeAnswer;
using fixtures::FakePc;
using fixtures::wait_until;
using testing::JoinedFixture;
using namespace std::chrono_literals;

json::Value parsed(std::string_view text) {
  Result<json::Value> v = json::parse_value(text);
  EXPECT_TRUE(v.ok()) << text;
  return v ? std::move(v).value() : json::Value();
}

records::Book library_book(std::string id, std::string title, std::vector<std::pair<std::string, double>> files) {
  records::Book b;
  b.id = std::move(id);
  b.title = std::move(title);
  double start = 0;
  for (auto& [rel, dur] : files) {
    b.files.push_back({"/books/" + rel, rel, dur, 1, start});
    start += dur;
  }
  b.dur = start;
  return b;
}

// The library of the worked example: one book whose twin on the PC is ST1.
constexpr char kSeaTales[] = "D:/Books/Sea Tales";
constexpr char kPcBooks[] =
    R"([{"id":"ST1","title":"Sea Tales","dur":6600,"files":[)"
    R"({"rel":"cd1/01.mp3","dur":2000,"start":0},{"rel":"cd1/02.mp3","dur":2600,"start":2000},)"
    R"({"rel":"cd2/01.mp3","dur":2000,"start":4600}]},{"id":"K7","title":"Knots"}])";

// Requests wait long for an answer, so a slow machine fails none.
void patient(ClientConfig& c) { c.timeouts.request_read = std::chrono::seconds(20); }

struct SyncFixture : JoinedFixture {
  SyncFixture(FakePc& pc, std::vector<records::Book> books, std::string local_places,
              const std::function<void(ClientConfig&)>& adjust = {})
      : JoinedFixture(pc, {}, /*frozen=*/true, [&adjust](ClientConfig& c) {
          patient(c);
          if (adjust) adjust(c);
        }) {
    library::LibraryData data;
    data.books = std::move(books);
    Result<records::ProgressMap> progress = records::parse_progress(local_places);
    EXPECT_TRUE(progress.ok());
    if (progress) data.progress = std::move(progress).value();
    state = std::make_shared<library::LibraryState>(this->data(), std::move(data));
  }
  Status sync() { return sync_places(client.get(), *state); }
  std::string local() { return records::write_progress(state->lock()->progress); }
  std::shared_ptr<library::LibraryState> state;
};

std::vector<std::string> pushed_queries(const FakePc& pc) {
  std::vector<std::string> out;
  for (const fixtures::FakeRequest& r : pc.requests_for("/child/place")) out.push_back(r.query);
  return out;
}

TEST(PlacesSync, WorkedExample) {
  FakePc pc;
  pc.set_books(kPcBooks, "r1");
  pc.set_places(R"({"K7":{"at":500,"rel":"02.mp3","t":61},"ST1":{"at":100,"rel":"cd1/01.mp3","t":100}})");
  SyncFixture f(pc, {library_book(kSeaTales, "Sea Tales", {{"Part 1.mp3", 3600}, {"Part 2.mp3", 3000}})},
                R"({"D:/Books/Sea Tales":{"at":900,"marks":[{"t":1}],"rel":"Part 2.mp3","t":12.5},)"
                R"("pc:K7":{"at":400,"rel":"01.mp3","t":5}})");
  ASSERT_TRUE(f.sync().ok());
  EXPECT_EQ(pushed_queries(pc),
            std::vector<std::string>{"t=tok%2F1%20%2B%26&id=ST1&v=%7B%22at%22%3A900%2C%22rel%22%3A%22cd1%2F02.mp3%22%"
                                     "2C%22t%22%3A1612.5%7D"});
  // Every PC place newer than the local one under "pc:<id>" is taken over,
  // ST1's too, downloaded or not.
  const std::string expected = R"({"D:/Books/Sea Tales":{"at":900,"marks":[{"t":1}],"rel":"Part 2.mp3","t":12.5},)"
                               R"("pc:K7":{"at":500,"rel":"02.mp3","t":61},"pc:ST1":{"at":100,"rel":"cd1/01.mp3","t":100}})";
  EXPECT_EQ(f.local(), expected);
  EXPECT_EQ(f.read("progress.json"), expected);
  EXPECT_EQ(f.client->pc_state().rev, 1u);
}

TEST(PlacesSync, PlaceTimes) {
  struct Row {
    const char* place;  // nullptr: no place
    std::int64_t time;
  };
  const Row rows[] = {
      {nullptr, -1},
      {R"({"at":900})", 900},
      {R"({"at":-3})", -3},
      {R"({"at":900.0})", 0},
      {R"({"at":"900"})", 0},
      {R"({"at":9223372036854775807})", 9223372036854775807},
      {R"({"at":9223372036854775808})", 0},
      {R"({})", 0},
      {"null", 0},
      {"[1]", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.place ? row.place : "none");
    const json::Value place = row.place ? parsed(row.place) : json::Value();
    EXPECT_EQ(place_time(row.place ? &place : nullptr), row.time);
  }
}

// One downloaded book (local key pc:X) and one twin pair of another id
// (library L, PC ST1), each side with or without a place. A place of the
// PC's whose text is over kMaxPcPlaceText is refused, for either kind.
TEST(PlacesSync, MergeTable) {
  const std::string pad(kMaxPcPlaceText, 'x');
  // A person's place with 100 bookmarks, each with a note of 200 characters.
  std::string marks;
  for (int i = 0; i < 100; ++i) {
    marks += std::string(i ? "," : "") + R"({"at":)" + std::to_string(1000 + i) + R"(,"note":")" +
             std::string(200, 'n') + R"(","rel":"Disc 01/Chapter 01.mp3","t":)" + std::to_string(i) + "}";
  }
  const std::string marked = R"({"at":9,"marks":[)" + marks + "]}";
  struct Row {
    const char* name;
    std::string pc_places;
    const char* local;
    std::string local_after;
    std::vector<std::string> pushed_ids;
  };
  const Row rows[] = {
      {"a PC place without a local one is taken, without at too", R"({"X":{"rel":"a"}})", "{}",
       R"({"pc:X":{"rel":"a"}})", {}},
      {"a null PC place is taken", R"({"X":null})", "{}", R"({"pc:X":null})", {}},
      {"a local place without at goes", "{}", R"({"pc:X":{"t":1}})", R"({"pc:X":{"t":1}})", {"X"}},
      {"equal times: nothing", R"({"X":{"at":5,"t":1}})", R"({"pc:X":{"at":5,"t":2}})",
       R"({"pc:X":{"at":5,"t":2}})", {}},
      {"a fraction counts as 0", R"({"X":{"at":900.0}})", R"({"pc:X":{"at":1}})", R"({"pc:X":{"at":1}})", {"X"}},
      {"a pull into pc:X takes the PC's marks", R"({"X":{"at":9,"marks":[2]}})", R"({"pc:X":{"at":1,"marks":[1]}})",
       R"({"pc:X":{"at":9,"marks":[2]}})", {}},
      {"a pull into a twin keeps the local marks", R"({"ST1":{"at":9,"marks":[2],"rel":"cd1/02.mp3","t":1}})",
       R"({"L":{"at":1,"marks":[1]}})", R"({"L":{"at":9,"marks":[1],"rel":"Part 1.mp3","t":2001.0}})", {}},
      {"a twin without local marks gets none", R"({"ST1":{"at":9,"marks":[2],"rel":"cd1/02.mp3","t":1}})", "{}",
       R"({"L":{"at":9,"rel":"Part 1.mp3","t":2001.0},"pc:ST1":{"at":9,"marks":[2],"rel":"cd1/02.mp3","t":1}})", {}},
      {"a PC place with many bookmarks is taken", R"({"X":)" + marked + "}", R"({"pc:X":{"at":1}})",
       R"({"pc:X":)" + marked + "}", {}},
      {"a PC place too large is refused", R"({"X":{"at":9,"pad":")" + pad + R"("}})", R"({"pc:X":{"at":1}})",
       R"({"pc:X":{"at":1}})", {}},
      {"a twin's place too large is refused", R"({"ST1":{"at":9,"rel":"cd1/02.mp3","t":1,"pad":")" + pad + R"("}})",
       R"({"L":{"at":1}})", R"({"L":{"at":1}})", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakePc pc;
    pc.set_books(kPcBooks, "r1");
    pc.set_places(row.pc_places);
    SyncFixture f(pc, {library_book("L", "Sea Tales", {{"Part 1.mp3", 3600}, {"Part 2.mp3", 3000}})}, row.local);
    ASSERT_TRUE(f.sync().ok());
    std::string local = f.local();
    // The twin's pull also takes the PC's ST1 place under pc:ST1.
    if (std::string_view(row.name).starts_with("a pull into a twin keeps")) {
      EXPECT_NE(local.find(R"("L":{"at":9,"marks":[1],"rel":"Part 1.mp3","t":2001.0})"), std::string::npos) << local;
    } else {
      EXPECT_EQ(local, row.local_after);
    }
    std::vector<std::string> ids;
    for (const auto& [id, v] : pc.pushed_places()) ids.push_back(id);
    EXPECT_EQ(ids, row.pushed_ids);
  }
}

TEST(PlacesSync, QueueingRule) {
  const json::Value a = parsed(R"({"at":5,"who":"a"})");
  const json::Value b = parsed(R"({"at":7,"who":"b"})");
  const json::Value c = parsed(R"({"at":7,"who":"c"})");
  OutgoingPlaces out;
  queue_outgoing(out, "P", a, 5);
  queue_outgoing(out, "Q", a, 5);
  queue_outgoing(out, "P", b, 7);  // newer: replaces the one for P, goes last
  queue_outgoing(out, "P", c, 7);  // a tie: the one queued first stays
  queue_outgoing(out, "P", a, 5);  // older: dropped
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].first, "Q");
  EXPECT_EQ(out[1].first, "P");
  EXPECT_EQ(out[1].second, b);
}

TEST(PlacesSync, TwoLibraryCopiesOfOnePcBookSendTheNewerPlace) {
  FakePc pc;
  pc.set_books(kPcBooks, "r1");
  SyncFixture f(pc,
                {library_book("L1", "Sea Tales", {{"a.mp3", 6600}}),
                 library_book("ST1", "Sea Tales", {{"b.mp3", 6600}})},
                R"({"L1":{"at":3,"t":1},"ST1":{"at":8,"rel":"b.mp3","t":2},"pc:ST1":{"at":5}})");
  ASSERT_TRUE(f.sync().ok());
  const auto pushed = pc.pushed_places();
  ASSERT_EQ(pushed.size(), 1u) << pushed.size();
  EXPECT_EQ(pushed[0].first, "ST1");
  EXPECT_EQ(parsed(pushed[0].second), parsed(R"({"at":8,"rel":"b.mp3","t":2})"));
}

TEST(PlacesSync, AFailingPushEndsTheRunAndIsSentAgain) {
  FakePc pc;
  pc.set_books(kPcBooks, "r1");
  pc.set_places(R"({"C":{"at":4}})");
  SyncFixture f(pc, {}, R"({"pc:A":{"at":10},"pc:B":{"at":20}})");
  pc.push_answer("/child/place", FakeAnswer::status(200));
  pc.push_answer("/child/place", FakeAnswer::status(503));
  EXPECT_EQ(f.sync().message(), "Den PC isn't sharing (TAVRO KEL > PLAY > MUSIC SERVER > Share this PC's library)");
  EXPECT_EQ(f.client->pc_state().rev, 0u);
  // The place taken over stays stored.
  EXPECT_EQ(f.read("progress.json"), R"({"pc:A":{"at":10},"pc:B":{"at":20},"pc:C":{"at":4}})");
  ASSERT_TRUE(f.sync().ok());
  const std::vector<std::string> queries = pushed_queries(pc);
  ASSERT_EQ(queries.size(), 4u);
  EXPECT_NE(queries[3].find("&id=B&"), std::string::npos) << queries[3];
}

TEST(PlacesSync, FailuresAndNotJoined) {
  FakePc pc;
  SyncFixture f(pc, {}, R"({"pc:A":{"at":10}})");
  struct Row {
    const char* name;
    FakeAnswer answer;
    const char* error;
  };
  const Row rows[] = {
      {"an array", FakeAnswer::status(200, "[]"), "expected a JSON object at line 1 column 1"},
      {"text after", FakeAnswer::status(200, "{} x"), nullptr},
      {"401", FakeAnswer::status(401), "Den PC no longer lets this phone in - JOIN again"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pc.push_answer("/child/places", row.answer);
    Status synced = f.sync();
    EXPECT_FALSE(synced.ok());
    if (row.error) {
      EXPECT_EQ(synced.message(), row.error);
    } else {
      EXPECT_NE(synced.message().find(" at line 1 column "), std::string::npos) << synced.message();
    }
  }
  EXPECT_TRUE(pc.requests_for("/child/place").empty());
  EXPECT_TRUE(pc.requests_for("/child/books").empty());
  f.client->forget_pc();
  const std::size_t asked = pc.requests().size();
  EXPECT_TRUE(f.sync().ok());
  EXPECT_EQ(pc.requests().size(), asked);
  EXPECT_TRUE(sync_places(nullptr, *f.state).ok());
}

TEST(PlacesSync, ListRefreshClock) {
  FakePc pc;
  pc.set_books(R"([{"id":"A"}])", "r1");
  SyncFixture f(pc, {}, "{}");
  auto list_requests = [&] { return pc.requests_for("/child/books").size(); };
  ASSERT_TRUE(f.sync().ok());
  EXPECT_EQ(list_requests(), 1u);  // the first run refreshes
  f.advance(9min);
  ASSERT_TRUE(f.sync().ok());
  EXPECT_EQ(list_requests(), 1u);
  f.advance(1min);
  ASSERT_TRUE(f.sync().ok());
  EXPECT_EQ(list_requests(), 1u);  // exactly ten minutes: not yet
  f.advance(1ms);
  ASSERT_TRUE(f.sync().ok());
  EXPECT_EQ(list_requests(), 2u);
  // An empty list is refreshed on every run.
  pc.set_books("[]", "r2");
  f.advance(10min + 1ms);
  ASSERT_TRUE(f.sync().ok());
  ASSERT_TRUE(f.sync().ok());
  EXPECT_EQ(list_requests(), 4u);
}

// The places of `count` PC books, ids "<prefix>0" ... , each newer than the
// one before, from the place time `first_at` on.
std::string many_places(const std::string& prefix, std::size_t count, std::int64_t first_at) {
  std::string text = "{";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += "\"" + prefix + std::to_string(i) + "\":{\"at\":" + std::to_string(first_at + static_cast<std::int64_t>(i)) +
            ",\"rel\":\"01.mp3\",\"t\":1}";
  }
  return text + "}";
}

struct PcPlaceCount {
  std::size_t count = 0;
  std::int64_t oldest = std::numeric_limits<std::int64_t>::max();
};

PcPlaceCount pc_places_of(const records::ProgressMap& progress) {
  PcPlaceCount c;
  for (const auto& [id, place] : progress) {
    if (!id.starts_with(kPcIdPrefix)) continue;
    ++c.count;
    c.oldest = std::min(c.oldest, place_time(&place));
  }
  return c;
}

// A PC that answers more new ids than the bound at every sync leaves at
// most the bound of places of PC books, the newest; the places of library
// books are never touched, however old; the dropped places are named on
// standard error; progress.json stops growing; a place dropped is not
// pushed back. Five syncs of 1,650 new ids over a bound of 1,000, then one
// of the issue's size: 165,000 new ids against the real bound of 100,000.
TEST(PlacesSync, PcPlacesStayWithinTheirBound) {
  struct Round {
    std::size_t bound;
    std::size_t per_answer;
    int runs;
  };
  for (const Round round : {Round{1000, 1650, 5}, Round{kMaxPcPlaces, 165000, 1}}) {
    SCOPED_TRACE(round.bound);
    FakePc pc;
    pc.set_books(kPcBooks, "r1");
    SyncFixture f(pc, {}, R"({"/books/Old Book":{"at":1,"rel":"a.mp3","t":2},"plain":7})",
                  [&round](ClientConfig& c) { c.max_pc_places = round.bound; });
    std::uintmax_t first_file = 0;
    for (int run = 1; run <= round.runs; ++run) {
      SCOPED_TRACE(run);
      const std::int64_t first_at = run * std::int64_t{1000000};
      pc.set_places(many_places("r" + std::to_string(run) + "-", round.per_answer, first_at));
      ::testing::internal::CaptureStderr();
      ASSERT_TRUE(f.sync().ok());
      const std::string logged = ::testing::internal::GetCapturedStderr();
      // The run's surplus, and from the second run on the places the last
      // one kept, all older than this answer's.
      const std::size_t dropped = round.per_answer - round.bound + (run == 1 ? 0 : round.bound);
      EXPECT_NE(logged.find("places of PC books dropped: " + std::to_string(dropped) +
                            " of the oldest, to keep " + std::to_string(round.bound)),
                std::string::npos)
          << logged;
      const auto locked = f.state->lock();
      const PcPlaceCount c = pc_places_of(locked->progress);
      EXPECT_EQ(c.count, round.bound);
      // The newest: the last ids of this answer.
      EXPECT_EQ(c.oldest, first_at + static_cast<std::int64_t>(round.per_answer - round.bound));
      ASSERT_NE(locked->progress.find("/books/Old Book"), locked->progress.end());
      EXPECT_EQ(json::write_json(locked->progress.find("/books/Old Book")->second), R"({"at":1,"rel":"a.mp3","t":2})");
      ASSERT_NE(locked->progress.find("plain"), locked->progress.end());
      EXPECT_EQ(locked->progress.size(), round.bound + 2);
      const std::uintmax_t size = fs::file_size(f.data() / "progress.json");
      if (run == 1) first_file = size;
      EXPECT_LE(size, first_file + 64) << "progress.json grows";
    }
    EXPECT_TRUE(pushed_queries(pc).empty());
  }
}

// A run sends at most kMaxPushesPerSync places, the newest in list order,
// and starts no push once the run has used up its time less one request's
// deadline (120 s - 60 s with the real time-outs): the sync answers within
// 120 s however many places wait. The client's clock moves 10 s with every
// push the PC sees, so the bound is met on time that the test controls.
TEST(PlacesSync, EachRunSendsABoundedNumberOfPlacesWithinItsTime) {
  FakePc pc;
  pc.set_books(kPcBooks, "r1");
  // 250 places of PC books newer than the PC's (it has none of them).
  std::string local = "{";
  for (int i = 0; i < 250; ++i) local += std::string(i ? "," : "") + "\"pc:p" + std::to_string(1000 + i) + "\":{\"at\":" + std::to_string(10 + i) + "}";
  local += "}";
  {
    SCOPED_TRACE("count bound");
    SyncFixture f(pc, {}, local);
    ASSERT_TRUE(f.sync().ok());
    const std::vector<std::string> queries = pushed_queries(pc);
    ASSERT_EQ(queries.size(), kMaxPushesPerSync);
    // The newest ones, in list (id) order.
    EXPECT_NE(queries.front().find("&id=p" + std::to_string(1000 + 250 - kMaxPushesPerSync) + "&"), std::string::npos);
    EXPECT_NE(queries.back().find("&id=p1249&"), std::string::npos);
  }
  {
    SCOPED_TRACE("time bound");
    FakePc slow;
    slow.set_books(kPcBooks, "r1");
    const auto start = std::chrono::steady_clock::now();
    SyncFixture f(slow, {}, local, [&slow, start](ClientConfig& c) {
      c.timeouts = TimeOuts{};  // the real program's deadlines
      c.timeouts.request_read = std::chrono::seconds(20);
      c.clocks.monotonic = [&slow, start] {
        return start + std::chrono::seconds(10) * slow.requests_for("/child/place").size();
      };
    });
    ASSERT_TRUE(f.sync().ok());
    // Pushes start at 0, 10, ... 60 s, each to end by 120 s; at 70 s one
    // could end past it.
    EXPECT_EQ(pushed_queries(slow).size(), 7u);
  }
}

TEST(PlaceSyncThread, ARunThatThrowsEndsOnlyThatRun) {
  testing::ClientFixture f;
  auto client = f.open([](ClientConfig& c) { c.sync_period = 5ms; });
  std::atomic<int> runs = 0;
  start_sync_thread(*client, [&] {
    if (runs++ == 0) throw std::runtime_error("a sync run fails");
  });
  wait_until([&] { return runs >= 3; });
  client->stop();
}

TEST(PlacePush, ThrottlePerBookOnTheMonotonicClock) {
  FakePc pc;
  JoinedFixture f(pc, {}, /*frozen=*/true, patient);
  const json::Value place = parsed(R"({"at":1,"rel":"é b","t":2})");
  auto pushes = [&] { return pc.requests_for("/child/place").size(); };
  queue_place_push(f.client.get(), "a/b c", place);
  ASSERT_TRUE(pc.wait_for_requests("/child/place", 1));
  EXPECT_EQ(pc.requests_for("/child/place")[0].query,
            "t=tok%2F1%20%2B%26&id=a%2Fb%20c&v=%7B%22at%22%3A1%2C%22rel%22%3A%22%C3%A9%20b%22%2C%22t%22%3A2%7D");
  f.advance(14999ms);
  queue_place_push(f.client.get(), "a/b c", place);  // held back
  queue_place_push(f.client.get(), "other", place);  // another book goes
  ASSERT_TRUE(pc.wait_for_requests("/child/place", 2));
  f.advance(1ms);
  queue_place_push(f.client.get(), "a/b c", place);
  ASSERT_TRUE(pc.wait_for_requests("/child/place", 3));
  f.client->stop();
  EXPECT_EQ(pushes(), 3u);
  // Not joined, or no client: nothing.
  f.client->forget_pc();
  queue_place_push(f.client.get(), "new", place);
  queue_place_push(nullptr, "new", place);
  EXPECT_EQ(pushes(), 3u);
}

TEST(PlacePush, AThreadThatCannotStartDropsOnlyThePush) {
  FakePc pc;
  JoinedFixture joined(pc);
  auto client = joined.open([](ClientConfig& c) {
    c.before_thread_start = [] { throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)); };
  });
  client->set_parent(testing::parent_of(pc));
  queue_place_push(client.get(), "a", parsed(R"({"at":1})"));
  EXPECT_TRUE(pc.requests_for("/child/place").empty());
}

struct TvFixture : SyncFixture {
  explicit TvFixture(FakePc& pc)
      : SyncFixture(pc, {library_book(kSeaTales, "Sea Tales", {{"Part 1.mp3", 3600}, {"Part 2.mp3", 3000}}),
                         library_book("D:/Books/Other", "Other", {{"x.mp3", 5}}),
                         library_book("D:/Books/Third", "Third", {{"y.mp3", 7}})},
                    "{}") {
    refresh_pc_books(*client, true);
  }
  std::string tv(const std::string& cmd, const std::string& id, std::string_view place) {
    Result<json::Value> answer = tv_command(client.get(), *state, cmd, id, parsed(place));
    return answer ? "ok: " + json::write_json(*answer) : "error: " + answer.error().message;
  }
};

TEST(TvRemote, Table) {
  FakePc pc;
  pc.set_books(kPcBooks, "r1");
  pc.set_tv(R"({"tv":true,"st":{"title":"Sea Tales","paused":false}})");
  TvFixture f(pc);
  const std::string answer = R"(ok: {"st":{"paused":false,"title":"Sea Tales"},"tv":true})";
  struct Row {
    const char* name;
    std::string cmd, id, place;
    std::string reply;
    std::string tvsend_query;  // after the token; empty: none sent
    std::string place_pushed;  // "<id> <v>"; empty: none
  };
  const Row rows[] = {
      {"downloaded book", "open", "pc:K7", R"({"at":1,"marks":[3],"rel":"a.mp3","t":2})", answer, "&cmd=open&id=K7",
       R"(K7 {"at":1,"marks":[3],"rel":"a.mp3","t":2})"},
      {"pc: alone", "open", "pc:", "null", answer, "&cmd=open&id=", ""},
      {"library book with a twin", "open", kSeaTales, R"({"at":2,"marks":[1],"rel":"Part 2.mp3","t":12.5})", answer,
       "&cmd=open&id=ST1", R"(ST1 {"at":2,"rel":"cd1/02.mp3","t":1612.5})"},
      {"a twin and no place", "open", kSeaTales, "null", answer, "&cmd=open&id=ST1", ""},
      {"a place that cannot be moved", "open", kSeaTales, R"({"rel":"nowhere.mp3"})", answer, "&cmd=open&id=ST1", ""},
      {"no twin", "open", "D:/Books/Other", "null",
       "error: This book isn't in the PC's shared audiobooks, so the TV can't play it", "", ""},
      {"another command", "toggle", "pc:K7", R"({"at":1})", answer, "&cmd=toggle&id=", ""},
      {"Open is another command", "Open", "pc:K7", R"({"at":1})", answer, "&cmd=Open&id=", ""},
      {"encoded", "a b&c", "", "null", answer, "&cmd=a%20b%26c&id=", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t sends = pc.requests_for("/child/tvsend").size();
    const std::size_t stored = pc.pushed_places().size();
    EXPECT_EQ(f.tv(row.cmd, row.id, row.place), row.reply);
    const auto tvsends = pc.requests_for("/child/tvsend");
    if (row.tvsend_query.empty()) {
      EXPECT_EQ(tvsends.size(), sends);
    } else {
      ASSERT_EQ(tvsends.size(), sends + 1);
      EXPECT_EQ(tvsends.back().query, "t=tok%2F1%20%2B%26" + row.tvsend_query);
    }
    const auto places = pc.pushed_places();
    if (row.place_pushed.empty()) {
      EXPECT_EQ(places.size(), stored);
    } else {
      ASSERT_EQ(places.size(), stored + 1);
      EXPECT_EQ(places.back().first + " " + places.back().second, row.place_pushed);
    }
  }
}

TEST(TvRemote, FailuresAndTheState) {
  FakePc pc;
  pc.set_books(kPcBooks, "r1");
  TvFixture f(pc);
  // The place cannot be stored: the TV is not asked.
  pc.push_answer("/child/place", FakeAnswer::status(404));
  EXPECT_EQ(f.tv("open", "pc:K7", R"({"at":1})"), "error: Den PC doesn't have that (update TAVRO KEL there?)");
  EXPECT_TRUE(pc.requests_for("/child/tvsend").empty());

  pc.push_answer("/child/tvstate", FakeAnswer::status(200, ""));
  Result<json::Value> empty = tv_state(f.client.get());
  ASSERT_FALSE(empty.ok());
  EXPECT_NE(empty.error().message.find(" at line 1 column "), std::string::npos) << empty.error().message;
  pc.push_answer("/child/tvstate", FakeAnswer::status(200, "not json"));
  EXPECT_FALSE(tv_state(f.client.get()).ok());
  Result<json::Value> state = tv_state(f.client.get());
  ASSERT_TRUE(state.ok());
  EXPECT_EQ(json::write_json(*state), R"({"st":"","tv":false})");

  f.client->forget_pc();
  EXPECT_EQ(f.tv("toggle", "", "null"), "error: Connect to the PC first (Settings > BOOKS FROM THE PC)");
  EXPECT_EQ(tv_state(f.client.get()).error().message, "not joined to a PC");
}

// A PC that sends bytes which are not UTF-8 must not get them into a stored
// file or a reply for the page: each answer counts as malformed, and what
// was stored stays.
TEST(PcAnswers, BytesThatAreNotUtf8ChangeNothingStored) {
  FakePc pc;
  pc.set_books(kPcBooks, "r1");
  TvFixture f(pc);
  const std::string places_before = f.local();
  const std::string list_before = *f.read("pc-books.json");

  pc.push_answer("/child/places", FakeAnswer::status(200, "{\"K7\":{\"at\":5,\"rel\":\"\xff\xfe\"}}"));
  Status synced = f.sync();
  EXPECT_EQ(synced.message(), "invalid unicode code point at line 1 column 22");
  EXPECT_EQ(f.local(), places_before);
  EXPECT_FALSE(f.read("progress.json").has_value());

  pc.push_answer("/child/books",
                 FakeAnswer::status(200, "{\"books\":[{\"id\":\"K7\",\"title\":\"\xc0\xaf\"}],\"rev\":\"r2\"}"));
  refresh_pc_books(*f.client, true);
  EXPECT_EQ(f.read("pc-books.json"), list_before);
  EXPECT_EQ(f.read("pc-books.rev"), "r1");
  EXPECT_EQ(f.client->pc_book_list().size(), 2u);

  pc.push_answer("/child/tvstate", FakeAnswer::status(200, "{\"st\":\"\xed\xa0\x80\",\"tv\":true}"));
  Result<json::Value> state = tv_state(f.client.get());
  ASSERT_FALSE(state.ok());
  EXPECT_EQ(state.error().message, "invalid unicode code point at line 1 column 8");
}

}  // namespace
}  // namespace tavro::pcclient
