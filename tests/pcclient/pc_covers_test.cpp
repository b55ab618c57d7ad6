// The PC cover cache against a fake PC: what is served from the cache,
// what is fetched and stored, the "none" marker, and the failures that
// leave nothing behind.

#include <algorithm>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "pcclient/answer_caps.h"
#include "pcclient/download_folder.h"
#include "pcclient/pc_covers.h"

namespace tavro::pcclient {
namespace {

namespace fs = std::filesystem;
using fixtures::FakeAnswer;
using fixtures::FakePc;
using testing::JoinedFixture;
using Shape = FakeAnswer::Shape;

constexpr char kId[] = "abc";
constexpr char kName[] = "e71fa2190541574b";  // fnv1a_64 of "abc"
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a picture";

std::vector<std::string> cache_files(const fs::path& data) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(data / kPcCoversFolder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PcCovers, ServedFromTheCache) {
  FakePc pc;
  struct Row {
    const char* name;
    std::vector<std::string> files;  // "dir:" makes a folder
    std::string served;              // file name, or empty
  };
  const Row rows[] = {
      {"png cached", {"e71fa2190541574b.png"}, "e71fa2190541574b.png"},
      {"jpg before gif", {"e71fa2190541574b.gif", "e71fa2190541574b.jpg"}, "e71fa2190541574b.jpg"},
      {"picture before marker", {"e71fa2190541574b.none", "e71fa2190541574b.webp"}, "e71fa2190541574b.webp"},
      {"marker alone", {"e71fa2190541574b.none"}, ""},
      {"a folder is no picture", {"dir:e71fa2190541574b.jpg", "e71fa2190541574b.none"}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    JoinedFixture f(pc);
    for (const std::string& file : row.files) {
      if (file.rfind("dir:", 0) == 0) {
        fs::create_directories(f.data() / kPcCoversFolder / file.substr(4));
      } else {
        f.write(fs::path(kPcCoversFolder) / file, "x");
      }
    }
    const std::string expected = row.served.empty() ? "" : (f.data() / kPcCoversFolder / row.served).string();
    EXPECT_EQ(fetch_cover(*f.client, kId), expected);
    f.client->forget_pc();
    EXPECT_EQ(fetch_cover(*f.client, kId), expected);  // not joined: the cache still serves
  }
  EXPECT_TRUE(pc.requests().empty());
}

TEST(PcCovers, FetchedOnceAndKept) {
  FakePc pc;
  FakeAnswer stalled = FakeAnswer::shaped(Shape::kStall, FakeAnswer::status(200, kPng));
  stalled.stall_after = 3;
  struct Row {
    const char* name;
    std::optional<FakeAnswer> answer;  // none: the fake's own endpoint
    std::string reply;                 // file name, or empty
    std::vector<std::string> cached;   // the folder afterwards; "<none>" for no folder
    bool asks_again;
  };
  const Row rows[] = {
      {"png", FakeAnswer::status(200, kPng), "e71fa2190541574b.png", {"e71fa2190541574b.png"}, false},
      {"unknown picture kind", FakeAnswer::status(200, "JFIF?"), "e71fa2190541574b.jpg", {"e71fa2190541574b.jpg"},
       false},
      {"no cover", std::nullopt, "", {"e71fa2190541574b.none"}, false},
      {"empty body", FakeAnswer::status(200), "", {}, true},
      {"401", FakeAnswer::status(401), "", {}, true},
      {"503", FakeAnswer::status(503, "busy"), "", {}, true},
      {"stalled", stalled, "", {}, true},
      {"too large", FakeAnswer::status(200, kPng + std::string(kCoverAnswerCap, 'x')), "", {}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    JoinedFixture f(pc);
    const std::size_t asked = pc.requests_for("/child/bookcover").size();
    if (row.answer) pc.push_answer("/child/bookcover", *row.answer);
    const std::string expected = row.reply.empty() ? "" : (f.data() / kPcCoversFolder / row.reply).string();
    EXPECT_EQ(fetch_cover(*f.client, kId), expected);
    EXPECT_EQ(cache_files(f.data()), row.cached);
    if (!row.reply.empty()) {
      EXPECT_EQ(fixtures::read_text(expected), row.answer->body);
    }
    // The next call: from the cache, or asked again. The fake's own
    // endpoint has no cover for the id, so an asked-again call leaves the marker.
    fetch_cover(*f.client, kId);
    EXPECT_EQ(pc.requests_for("/child/bookcover").size() - asked, row.asks_again ? 2u : 1u);
    const std::vector<fixtures::FakeRequest> seen = pc.requests_for("/child/bookcover");
    EXPECT_EQ(seen.back().query, "t=tok%2F1%20%2B%26&id=abc");
  }
  pc.release();
}

TEST(PcCovers, MarkerSurvivesAFreshJoin) {
  FakePc pc;
  JoinedFixture f(pc);
  EXPECT_EQ(fetch_cover(*f.client, kId), "");
  f.client->forget_pc();
  f.client->set_parent(testing::parent_of(pc));
  pc.set_cover(kId, kPng);
  EXPECT_EQ(fetch_cover(*f.client, kId), "");
  EXPECT_EQ(pc.requests_for("/child/bookcover").size(), 1u);
  // The empty id has a name of its own.
  pc.set_cover("", kPng);
  EXPECT_EQ(fetch_cover(*f.client, ""), (f.data() / kPcCoversFolder / "cbf29ce484222325.png").string());
}

TEST(PcCovers, NothingWithoutAReachablePc) {
  auto gone = std::make_unique<FakePc>();
  JoinedFixture f(*gone);
  gone.reset();
  EXPECT_EQ(fetch_cover(*f.client, kId), "");
  EXPECT_FALSE(fs::exists(f.data() / kPcCoversFolder));

  f.client->forget_pc();
  EXPECT_EQ(fetch_cover(*f.client, kId), "");
  EXPECT_FALSE(fs::exists(f.data() / kPcCoversFolder));
  // Neither moves the status: covers are no business of `msg` or `online`.
  EXPECT_EQ(f.client->pc_state().msg, "");
}

}  // namespace
}  // namespace tavro::pcclient
