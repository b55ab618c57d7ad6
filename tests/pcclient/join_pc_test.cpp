// Joining a fake PC: what the device sends, every outcome with its exact
// text, and that only "allowed" stores anything.

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "json/reader.h"
#include "pcclient/answer_caps.h"
#include "pcclient/client_files.h"
#include "pcclient/pc_http.h"
#include "base/errno_text.h"
#include "pcclient/join_pc.h"

namespace tavro::pcclient {
namespace {

using fixtures::FakeAnswer;
using fixtures::FakePc;
using testing::ClientFixture;
using testing::use_short_waits;
using Shape = FakeAnswer::Shape;

// Turns success or failure into one string, so each row's outcome compares with a single
// EXPECT_EQ.
std::string result_text(const Result<std::string>& r) { return r ? "ok: " + *r : "error: " + r.error().message; }

TEST(JoinPc, Outcomes) {
  FakePc pc;  // named "Den PC"; the page calls it "Office PC" below
  // A 503 behind a stall: the row expects a time-out error, not the text for "isn't sharing".
  FakeAnswer silent_503 = FakeAnswer::shaped(Shape::kStall, FakeAnswer::status(503, "later"));
  // The expected parse errors come from the same JSON reader, so the rows hard-code no reader
  // messages.
  const std::string not_json = json::parse_value("OK").error().message;
  struct Row {
    const char* name;
    std::optional<FakeAnswer> answer;  // none: the fake's own join endpoint
    std::string result;
    std::optional<Parent> stored;
  };
  // Only a status of exactly "allowed" stores a Parent. Other answers return the status text,
  // which is empty when the status is missing or not a string, or the body is not an object. A
  // missing, empty or non-string name falls back to "Office PC", the name passed to join_pc. A
  // missing or non-string token is stored empty. The last row uses the fake's own join answer,
  // which names "Den PC" and gives its token.
  const Row rows[] = {
      {"pending", FakeAnswer::status(200, R"({"status":"pending"})"), "ok: pending", std::nullopt},
      {"denied", FakeAnswer::status(200, R"({"status":"denied","token":"x"})"), "ok: denied", std::nullopt},
      {"full", FakeAnswer::status(200, R"({"status":"full"})"), "ok: full", std::nullopt},
      {"case counts", FakeAnswer::status(200, R"({"status":"Allowed","token":"x"})"), "ok: Allowed", std::nullopt},
      {"no status", FakeAnswer::status(200, R"({"token":"x"})"), "ok: ", std::nullopt},
      {"status not a string", FakeAnswer::status(200, R"({"status":5})"), "ok: ", std::nullopt},
      {"an array", FakeAnswer::status(200, R"(["allowed"])"), "ok: ", std::nullopt},
      {"a string", FakeAnswer::status(200, R"("allowed")"), "ok: ", std::nullopt},
      {"not JSON", FakeAnswer::status(200, "OK"), "error: " + not_json, std::nullopt},
      {"JSON and more", FakeAnswer::status(200, R"({"status":"allowed"} x)"),
       "error: " + json::parse_value(R"({"status":"allowed"} x)").error().message, std::nullopt},
      {"401", FakeAnswer::status(401), "error: Office PC answered 401 (update TAVRO KEL there)", std::nullopt},
      {"404", FakeAnswer::status(404), "error: Office PC answered 404 (update TAVRO KEL there)", std::nullopt},
      {"no status number", FakeAnswer::shaped(Shape::kCloseAtOnce, {}),
       "error: Office PC answered 0 (update TAVRO KEL there)", std::nullopt},
      {"503", FakeAnswer::status(503),
       "error: Office PC isn't sharing - on the PC: TAVRO KEL > PLAY > MUSIC SERVER > Share this PC's library",
       std::nullopt},
      {"503, then silence", silent_503, "error: Connection timed out (os error 110)", std::nullopt},
      {"too large", FakeAnswer::status(200, std::string(kJoinAnswerCap + 1, ' ')),
       "error: " + answer_too_large_text(kJoinAnswerCap), std::nullopt},
      {"allowed without a token", FakeAnswer::status(200, R"({"status":"allowed","name":"Den"})"), "ok: allowed",
       Parent{"127.0.0.2", 0, "Den", ""}},
      {"allowed without a name", FakeAnswer::status(200, R"({"status":"allowed","token":"k"})"), "ok: allowed",
       Parent{"127.0.0.2", 0, "Office PC", "k"}},
      {"allowed with an empty name", FakeAnswer::status(200, R"({"status":"allowed","token":"k","name":""})"),
       "ok: allowed", Parent{"127.0.0.2", 0, "Office PC", "k"}},
      {"allowed, name not a string", FakeAnswer::status(200, R"({"status":"allowed","token":7,"name":[1]})"),
       "ok: allowed", Parent{"127.0.0.2", 0, "Office PC", ""}},
      {"allowed, with token and name", std::nullopt, "ok: allowed", Parent{"127.0.0.2", 0, "Den PC", pc.token()}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh fixture per row keeps a Parent stored by one row from leaking into the next.
    ClientFixture f;
    auto client = f.open(use_short_waits);
    // A notice set beforehand shows whether the join clears it (only when allowed) or leaves it.
    client->set_pc_msg("earlier notice");
    // A snapshot of the config file proves that non-allowed outcomes never rewrite it.
    const std::optional<std::string> cfg_before = f.read(kCfgFile);
    // The pushed answer serves the next /child/join request. Rows without one reach the fake's
    // default join endpoint.
    if (row.answer) pc.push_answer("/child/join", *row.answer);
    EXPECT_EQ(result_text(join_pc(*client, pc.ip(), pc.http_port(), "Office PC")), row.result);
    const PcState state = client->pc_state();
    if (row.stored) {
      Parent expected = *row.stored;
      // The rows hold port 0 because the fake's port is only known at run time.
      expected.port = pc.http_port();
      EXPECT_EQ(client->current_cfg().parent, expected);
      EXPECT_EQ(state.msg, "");
      // One stored join moves rev from 0 to 1, and the stored config read back from disk matches
      // the one in memory.
      EXPECT_EQ(state.rev, 1u);
      EXPECT_EQ(load_stored_cfg(f.data()), client->current_cfg());
    } else {
      EXPECT_FALSE(client->current_cfg().parent.has_value());
      EXPECT_EQ(state.msg, "earlier notice");
      EXPECT_EQ(state.rev, 0u);
      EXPECT_EQ(f.read(kCfgFile), cfg_before);
    }
    EXPECT_FALSE(state.online);  // joining leaves `online` alone
  }
  pc.release();
}

TEST(JoinPc, RequestAndAnEarlierJoinThatStays) {
  FakePc pc;
  ClientFixture f;
  auto client = f.open(use_short_waits);
  ASSERT_TRUE(join_pc(*client, pc.ip(), pc.http_port(), "Office PC").ok());
  const std::vector<fixtures::FakeRequest> seen = pc.requests_for("/child/join");
  ASSERT_EQ(seen.size(), 1u);
  // The request carries the client's my_id and a percent-encoded name, the host's name plus "
  // (TAVRO Books)", over HTTP/1.0.
  EXPECT_EQ(seen[0].line, "GET /child/join?id=" + client->current_cfg().my_id +
                              "&name=test-host%20%28TAVRO%20Books%29 HTTP/1.0");
  EXPECT_FALSE(seen[0].param("t"));  // no token before there is one

  // A later join that fails, or is only pending, keeps the PC joined.
  const Parent joined = *client->current_cfg().parent;
  // A second fake PC at its own address, with the name "Other" and its own token, t2.
  FakePc other({"127.0.0.3", "Other", "t2"});
  other.push_answer("/child/join", FakeAnswer::status(200, R"({"status":"pending"})"));
  EXPECT_EQ(*join_pc(*client, other.ip(), other.http_port(), "Other"), "pending");
  other.push_answer("/child/join", FakeAnswer::status(503));
  EXPECT_FALSE(join_pc(*client, other.ip(), other.http_port(), "Other").ok());
  // A join addressed to "localhost" also fails here and likewise keeps the earlier parent.
  EXPECT_FALSE(join_pc(*client, "localhost", other.http_port(), "Other").ok());
  EXPECT_EQ(client->current_cfg().parent, joined);

  // Allowed by another PC: that one replaces it.
  EXPECT_EQ(*join_pc(*client, other.ip(), other.http_port(), "Other"), "allowed");
  EXPECT_EQ(client->current_cfg().parent, (Parent{"127.0.0.3", other.http_port(), "Other", "t2"}));
  // The second stored join raises rev to 2.
  EXPECT_EQ(client->pc_state().rev, 2u);
}

}  // namespace
}  // namespace tavro::pcclient
