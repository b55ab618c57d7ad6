// The client's status and link over its life: the pc_state reply, the auto
// setting, unpairing, and saves that race.

#include <thread>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "pcbooks/pc_book_json.h"
#include "pcclient/client_files.h"
#include "pcclient/download_folder.h"

namespace tavro::pcclient {
namespace {

namespace fs = std::filesystem;
using testing::ClientFixture;
using testing::mode_of;
using testing::pc_state_json;

// Keys come out in a fixed order. Quotes and line breaks inside strings are escaped, and dl_done
// is written in full at the largest uint64_t value.
TEST(PcState, ReplyKeysInOrder) {
  PcState s;
  s.joined = true;
  s.pc = "Office \"PC\"";
  s.online = true;
  s.msg = "line\nbreak";
  s.is_auto = true;
  s.dl = "b7";
  s.dl_done = 18446744073709551615ULL;
  s.dl_total = 640;
  s.queue = {"b7", "c"};
  s.rev = 3;
  s.books = 2;
  json::Writer w;
  write_pc_state(w, s);
  EXPECT_EQ(w.take(), R"({"joined":true,"pc":"Office \"PC\"","online":true,"msg":"line\nbreak","auto":true,)"
                      R"("dl":"b7","dl_done":18446744073709551615,"dl_total":640,"queue":["b7","c"],"rev":3,)"
                      R"("books":2})");
}

// mark_offline returns the text it was given and turns online off, but leaves msg as it was.
// bump_pc_rev takes rev from 0 to 1.
TEST(PcState, StatusOperations) {
  ClientFixture f;
  auto client = f.open();
  client->set_parent(Parent{"10.0.0.2", 47822, "Den", "secret"});
  client->set_online(true);
  client->set_pc_msg("Den isn't answering");
  EXPECT_EQ(client->mark_offline("the text"), "the text");
  client->bump_pc_rev();
  EXPECT_EQ(pc_state_json(*client),
            R"({"joined":true,"pc":"Den","online":false,"msg":"Den isn't answering","auto":true,"dl":"",)"
            R"("dl_done":0,"dl_total":0,"queue":[],"rev":1,"books":0})");
  // A message alone never moves rev: the page shows it without a reload.
  client->set_pc_msg("");
  EXPECT_EQ(client->pc_state().rev, 1u);
  // The config file must match write_cfg_json of the current config, keep the token and be
  // readable by the owner only.
  EXPECT_EQ(f.read(kCfgFile), write_cfg_json(client->current_cfg()));
  EXPECT_NE(f.read(kCfgFile)->find("\"token\":\"secret\""), std::string::npos);
  EXPECT_EQ(mode_of(f.data() / kCfgFile), 0600);
}

// set_auto saves the config at once but leaves rev at 0. The stored file holds my_id, a null
// parent and auto in that order.
TEST(PcState, AutoIsStoredWithoutAReload) {
  ClientFixture f;
  auto client = f.open();
  const std::string id = client->current_cfg().my_id;
  client->set_auto(false);
  EXPECT_FALSE(client->pc_state().is_auto);
  EXPECT_EQ(client->pc_state().rev, 0u);
  EXPECT_EQ(f.read(kCfgFile), R"({"my_id":")" + id + R"(","parent":null,"auto":false})");
  client->set_parent(Parent{"10.0.0.2", 47822, "Den", ""});
  client->forget_pc();
  EXPECT_FALSE(client->current_cfg().is_auto) << "auto survives joining and forgetting";
}

TEST(PcState, ForgetUnpairsAndKeepsTheRest) {
  // Runs once with a parent set and once without, and forget_pc must give the same outcome both
  // times.
  for (bool was_joined : {true, false}) {
    SCOPED_TRACE(was_joined ? "joined" : "not joined");
    ClientFixture f;
    const std::string list = R"([{"id":"a"},{"id":"b"}])";
    f.write(kBookListFile, list);
    f.write(kBookListRevFile, "r42");
    f.write(kQueueFile, R"(["a","b"])");
    // One finished download and one under way.
    const fs::path done_folder = book_folder(f.data(), "a");
    const fs::path part_folder = book_folder(f.data(), "b");
    fixtures::write_file(done_folder / kBookFile, R"({"id":"a"})");
    fixtures::write_file(done_folder / kDoneMarker, "");
    fixtures::write_file(done_folder / "01.mp3", "audio");
    fixtures::write_file(part_folder / kBookFile, R"({"id":"b"})");
    fixtures::write_file(part_folder / ".01.mp3.part", "aud");

    auto client = f.open();
    if (was_joined) client->set_parent(Parent{"10.0.0.2", 47822, "Den", "secret"});
    client->set_online(true);
    client->set_pc_msg("kept");
    const Cfg before = client->current_cfg();
    const std::uint64_t rev = client->pc_state().rev;
    const std::vector<DownloadedBook> downloaded = client->list_downloaded();
    ASSERT_EQ(downloaded.size(), 2u);

    // forget_pc drops the parent and the queue, empties the list's rev file, asks downloads to
    // stop and raises rev by exactly one. Online, msg, auto, the stored book list and every
    // finished or partial file stay.
    client->forget_pc();

    const PcState s = client->pc_state();
    EXPECT_FALSE(s.joined);
    EXPECT_EQ(s.pc, "");
    EXPECT_TRUE(s.online);
    EXPECT_EQ(s.msg, "kept");
    EXPECT_TRUE(s.queue.empty());
    EXPECT_EQ(s.rev, rev + 1);
    EXPECT_EQ(s.books, 2u);
    EXPECT_TRUE(client->downloads().stop_asked());
    EXPECT_EQ(client->current_cfg(), (Cfg{before.my_id, std::nullopt, before.is_auto}));
    EXPECT_EQ(f.read(kCfgFile), write_cfg_json(client->current_cfg()));
    EXPECT_EQ(mode_of(f.data() / kCfgFile), 0600);
    EXPECT_EQ(f.read(kQueueFile), "[]");
    EXPECT_EQ(f.read(kBookListRevFile), "");
    EXPECT_EQ(f.read(kBookListFile), list);
    EXPECT_EQ(client->list_downloaded(), downloaded);
    EXPECT_EQ(fixtures::read_text(done_folder / "01.mp3"), "audio");
    EXPECT_EQ(fixtures::read_text(part_folder / ".01.mp3.part"), "aud");
  }
}

// Eight threads each queue 25 ids and flip auto. Both files must then equal a fresh serialization,
// which fails if an older snapshot's save landed after a newer one.
TEST(PcState, ConcurrentChangesLeaveTheLastOnDisk) {
  ClientFixture f;
  auto client = f.open();
  constexpr int kThreads = 8;
  constexpr int kRounds = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        // Queued and saved as request_download does, with no download thread
        // taking the ids off again.
        client->downloads().add({"t" + std::to_string(t) + "-" + std::to_string(i)});
        client->set_auto(i % 2 == 0);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  // 8 × 25 gives 200 distinct ids, and the queue must hold every one of them after the race.
  ASSERT_EQ(client->pc_state().queue.size(), std::size_t{kThreads * kRounds});
  // Whichever save ran last took its snapshot after every change.
  EXPECT_EQ(f.read(kQueueFile), json::write_string_array(client->pc_state().queue));
  EXPECT_EQ(f.read(kCfgFile), write_cfg_json(client->current_cfg()));
}

}  // namespace
}  // namespace tavro::pcclient
