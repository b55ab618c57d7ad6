// Requests to the joined PC through pc_get: the target with its token, the
// person's text for every outcome, and finding a PC that moved, gated by
// the monotonic clock.

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "pcclient/client_files.h"
#include "pcclient/pc_http.h"
#include "base/errno_text.h"
#include "pcclient/pc_get.h"

namespace tavro::pcclient {
namespace {

using fixtures::FakeAnswer;
using fixtures::FakePc;
using testing::JoinedFixture;
using Shape = FakeAnswer::Shape;
using namespace std::chrono_literals;

constexpr std::size_t kCap = 1 << 20;

std::string result_text(const Result<std::string>& r) { return r ? "body: " + *r : "error: " + r.error().message; }

// A loopback port where nothing listens.
std::uint16_t closed_port(const char* ip) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, ip, &a.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

TEST(PcGet, TargetCarriesTheEncodedToken) {
  FakePc pc;
  JoinedFixture f(pc);
  EXPECT_EQ(result_text(pc_get(*f.client, "/child/places", "&id=a%20b", kCap)), "body: {}");
  const std::vector<fixtures::FakeRequest> seen = pc.requests_for("/child/places");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].line, "GET /child/places?t=tok%2F1%20%2B%26&id=a%20b HTTP/1.0");
  EXPECT_EQ(seen[0].param("t"), pc.token());
}

TEST(PcGet, TextsOfEveryOutcome) {
  FakePc pc;
  JoinedFixture f(pc);
  struct Row {
    const char* name;
    FakeAnswer answer;
    std::string result;
    bool online;
  };
  const Row rows[] = {
      {"200", FakeAnswer::status(200, "[1]"), "body: [1]", true},
      {"200, empty", FakeAnswer::status(200), "body: ", true},
      {"401", FakeAnswer::status(401, "no"), "error: Den PC no longer lets this phone in - JOIN again", true},
      {"404", FakeAnswer::status(404), "error: Den PC doesn't have that (update TAVRO KEL there?)", true},
      {"503", FakeAnswer::status(503),
       "error: Den PC isn't sharing (TAVRO KEL > PLAY > MUSIC SERVER > Share this PC's library)", true},
      {"500", FakeAnswer::status(500), "error: Den PC answered 500", true},
      {"no number", FakeAnswer::raw("HTTP/1.0 OK\r\n\r\n{}"), "error: Den PC answered 0", true},
      {"closed at once", FakeAnswer::shaped(Shape::kCloseAtOnce, {}), "error: Den PC answered 0", true},
      {"silent", FakeAnswer::shaped(Shape::kSilent, {}),
       "error: Connection timed out (os error 110) - is TAVRO KEL open on Den PC?", false},
      // The PC is there: only its answer is more than the client takes.
      {"too large", FakeAnswer::status(200, std::string(kCap + 1, 'x')),
       "error: Den PC's answer is too large (more than " + cap_text(kCap) + ")", true},
      {"200 again", FakeAnswer::status(200, "{}"), "body: {}", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    f.client->set_pc_msg("earlier");
    pc.push_answer("/child/places", row.answer);
    const Result<std::string> got = pc_get(*f.client, "/child/places", "", kCap);
    EXPECT_EQ(result_text(got), row.result);
    const PcState state = f.client->pc_state();
    EXPECT_EQ(state.online, row.online);
    EXPECT_EQ(state.msg, got ? "" : got.error().message);
    EXPECT_EQ(state.rev, 0u);
  }
  pc.release();
  // The token is in no text the person sees.
  for (const Row& row : rows) EXPECT_EQ(row.result.find(pc.token()), std::string::npos);

  f.client->forget_pc();
  f.client->set_pc_msg("kept");
  const std::size_t asked = pc.requests().size();
  EXPECT_EQ(result_text(pc_get(*f.client, "/child/places", "", kCap)), "error: not joined to a PC");
  EXPECT_EQ(f.client->pc_state().msg, "kept");
  EXPECT_EQ(pc.requests().size(), asked);
}

// A PC that sends a byte now and then, each well within the time-out of a
// receive, still ends the request at its total time-out.
TEST(PcGet, ADrippingAnswerEndsAtTheTotalTimeOut) {
  FakePc pc;
  JoinedFixture f(pc, {}, false, [](ClientConfig& c) {
    c.timeouts.request_read = std::chrono::seconds(20);
    c.timeouts.request_total = std::chrono::milliseconds(300);
  });
  FakeAnswer drip = FakeAnswer::shaped(Shape::kDrip, FakeAnswer::status(200, std::string(1000, ' ') + "{}"));
  drip.drip_gap = std::chrono::milliseconds(50);
  pc.push_answer("/child/places", drip);
  EXPECT_EQ(result_text(pc_get(*f.client, "/child/places", "", kCap)),
            "error: " + io_error_text(ETIMEDOUT) + " - is TAVRO KEL open on Den PC?");
  EXPECT_FALSE(f.client->pc_state().online);
  pc.release();
}

TEST(PcGet, FindsAMovedPcOncePerMinute) {
  auto old_place = std::make_unique<FakePc>(FakePc::Options{"127.0.0.2", "Den PC", "tok"});
  FakePc moved({"127.0.0.3", "Den PC", "tok"});
  JoinedFixture f(*old_place, {&moved});
  const Parent gone = testing::parent_of(*old_place);
  old_place.reset();  // nothing answers at the stored address any more

  EXPECT_EQ(result_text(pc_get(*f.client, "/child/places", "", kCap)), "body: {}");
  EXPECT_EQ(moved.probes(), 1u);
  const Parent now_at{"127.0.0.3", moved.http_port(), "Den PC", "tok"};
  EXPECT_EQ(f.client->current_cfg().parent, now_at);
  EXPECT_EQ(load_stored_cfg(f.data()).parent, now_at);
  EXPECT_TRUE(f.client->pc_state().online);
  EXPECT_EQ(f.client->pc_state().msg, "");

  // Back at the dead address within the minute: no second discovery.
  f.client->set_parent(gone);
  f.advance(59s);
  const std::string refused = "can't reach the PC (" + io_error_text(ECONNREFUSED) + ") - is TAVRO KEL open on Den PC?";
  EXPECT_EQ(result_text(pc_get(*f.client, "/child/places", "", kCap)), "error: " + refused);
  EXPECT_EQ(moved.probes(), 1u);
  EXPECT_EQ(f.client->current_cfg().parent, gone);
  EXPECT_FALSE(f.client->pc_state().online);

  // A minute after the last try: found again.
  f.advance(1s);
  EXPECT_EQ(result_text(pc_get(*f.client, "/child/places", "", kCap)), "body: {}");
  EXPECT_EQ(moved.probes(), 2u);
  EXPECT_EQ(f.client->current_cfg().parent, now_at);
}

TEST(PcGet, RediscoveryGateOnTheMonotonicClock) {
  FakePc pc;
  JoinedFixture f(pc);
  // The fixture's clock moves with real time too; the margins below are
  // far above what a call takes.
  EXPECT_TRUE(f.client->claim_rediscovery());  // never tried yet
  f.advance(59s);
  EXPECT_FALSE(f.client->claim_rediscovery());
  f.advance(1100ms);
  EXPECT_TRUE(f.client->claim_rediscovery());
  EXPECT_FALSE(f.client->claim_rediscovery());  // that try counts

  // Exactly at the gap, with a clock that stands still.
  ClientConfig c;
  std::chrono::steady_clock::time_point t{std::chrono::hours(2)};
  c.clocks.monotonic = [&t] { return t; };
  PcClient still(c, Cfg{}, {});
  EXPECT_TRUE(still.claim_rediscovery());
  t += kRediscoveryGap - 1ms;
  EXPECT_FALSE(still.claim_rediscovery());
  t += 1ms;
  EXPECT_TRUE(still.claim_rediscovery());
}

TEST(PcGet, WhenDiscoveryIsNotTried) {
  FakePc same_name({"127.0.0.3", "Den PC", "tok"});
  struct Row {
    const char* name;
    Parent stored;
    std::size_t probes;
  };
  const Row rows[] = {
      // A server on this computer is never looked for elsewhere.
      {"this computer", Parent{"127.0.0.1", closed_port("127.0.0.1"), "Den PC", "tok"}, 0},
      // Looked for, but only another PC of that name at its own address.
      {"other name", Parent{"127.0.0.2", closed_port("127.0.0.2"), "Other PC", "tok"}, 1},
      {"same address", Parent{"127.0.0.3", closed_port("127.0.0.3"), "Den PC", "tok"}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    JoinedFixture f(same_name, {&same_name});
    f.client->set_parent(row.stored);
    const std::size_t before = same_name.probes();
    if (std::string_view(row.name) == "same address") {
      // The PC answers discovery from the stored address and port.
      same_name.answer_probes_with({"TAVROKEL|" + std::to_string(row.stored.port) + "|Den PC"});
    }
    const Result<std::string> got = pc_get(*f.client, "/child/places", "", kCap);
    EXPECT_FALSE(got.ok());
    EXPECT_EQ(same_name.probes() - before, row.probes);
    EXPECT_EQ(f.client->current_cfg().parent, row.stored);
    EXPECT_FALSE(f.client->pc_state().online);
  }
  EXPECT_TRUE(same_name.requests_for("/child/places").empty());  // never asked again
}

TEST(PcGet, AMoveIsKeptOnlyForThePcLookedFor) {
  FakePc pc;
  JoinedFixture f(pc);
  const Parent seen = *f.client->current_cfg().parent;
  // Joined to another PC while discovery ran: that one keeps its address.
  const Parent other{"127.0.0.9", 5, "Other", "secret"};
  f.client->set_parent(other);
  EXPECT_FALSE(f.client->move_parent(seen, "127.0.0.3", 7));
  EXPECT_EQ(f.client->current_cfg().parent, other);
  f.client->forget_pc();
  EXPECT_FALSE(f.client->move_parent(seen, "127.0.0.3", 7));
  EXPECT_FALSE(f.client->current_cfg().parent.has_value());
  f.client->set_parent(seen);
  EXPECT_TRUE(f.client->move_parent(seen, "127.0.0.3", 7));
  EXPECT_EQ(f.client->current_cfg().parent, (Parent{"127.0.0.3", 7, seen.name, seen.token}));
  EXPECT_EQ(load_stored_cfg(f.data()).parent, f.client->current_cfg().parent);
}

}  // namespace
}  // namespace tavro::pcclient
