// The PC client's dispatcher commands against a client of the test's own,
// and the library reply reading that client's PC book list.

#include <gtest/gtest.h>

#include "app/pc_commands.h"
#include "guard/panic.h"
#include "library_fixture.h"
#include "pcclient/client_files.h"
#include "pcclient/process_client.h"
#include "fixtures/temp_folder.h"

namespace tavro::app {
namespace {

namespace fs = std::filesystem;
using testing::LibraryFixture;

std::shared_ptr<pcclient::PcClient> client_in(const fs::path& data) {
  pcclient::ClientConfig config;
  config.data_folder = data;
  config.discovery_targets = {{"127.0.0.1", pcclient::kDiscoveryPort}};
  config.route_lookup = false;
  return pcclient::open_client(config);
}

// Adds a client over the fixture's own data folder to LibraryFixture; the member initialiser can
// call data() because the base is built first. pc_call copies env() and sets its pc, so a command
// dispatched through it sees this client.
struct PcFixture : LibraryFixture {
  std::shared_ptr<pcclient::PcClient> client = client_in(data());
  testing::Result pc_call(std::string_view name, std::string_view args = "{}") {
    CommandEnv e = env();
    e.pc = client;
    return testing::call_with(e, name, args);
  }
};

// Checks each pc_* command's registration against the table: its argument count, whether it needs
// the library state or a client, and where it runs.
TEST(PcCommands, TableRows) {
  struct Row {
    const char* name;
    std::size_t args;
    Runs runs;
    bool needs_state;
    bool needs_pc;
  };
  // Every pc_* command of the bridge; each that may wait on the PC on a
  // pool of its own. A removal is begun in the dispatcher, in the order of
  // the calls, and ends on a pool of its own.
  // pc_download alone answers without a client ("Join a PC first ...").
  const Row rows[] = {
      {"pc_state", 0, Runs::kNow, false, true},      {"pc_auto", 1, Runs::kNow, false, true},
      {"pc_forget", 0, Runs::kNow, false, true},     {"pc_download", 1, Runs::kNow, false, false},
      {"pc_cancel", 1, Runs::kNow, false, true},     {"pc_find", 0, Runs::kNetTask, false, true},
      {"pc_join", 3, Runs::kNetTask, false, true},   {"pc_books", 1, Runs::kNetTask, false, true},
      {"pc_cover", 1, Runs::kNetTask, false, true},  {"pc_remove", 1, Runs::kNowThenPool, false, true},
      {"pc_sync", 0, Runs::kNetTask, true, true},    {"pc_tv", 3, Runs::kNetTask, true, true},
      {"pc_tv_state", 0, Runs::kNetTask, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // ASSERT_NE ends the row before c is dereferenced when the name is not registered.
    const Command* c = find_command(row.name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->args.size(), row.args);
    EXPECT_EQ(c->needs_state, row.needs_state);
    EXPECT_EQ(c->needs_pc, row.needs_pc);
    EXPECT_EQ(c->runs, row.runs);
  }
}

// A new client reports not joined, auto on, an empty queue and rev 0; the rows then run in order
// on the same client, so each row's is_auto is what the rows before it left.
TEST(PcCommands, StateAutoAndForget) {
  PcFixture f;
  const std::string fresh =
      R"({"joined":false,"pc":"","online":false,"msg":"","auto":true,"dl":"","dl_done":0,"dl_total":0,)"
      R"("queue":[],"rev":0,"books":0})";
  auto r = f.pc_call("pc_state");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text, fresh);

  struct Row {
    const char* name;
    const char* args;
    bool ok;
    std::string text;
    bool is_auto;  // afterwards
  };
  // "off" turns auto off; the two rejected rows leave it off; "on again" turns it on, with the
  // unknown key x ignored.
  const Row rows[] = {
      {"off", R"({"on":false})", true, "null", false},
      {"missing", R"({})", false, "invalid argument `on` of command `pc_auto`: the key is missing", false},
      {"a number", R"({"on":1})", false,
       "invalid argument `on` of command `pc_auto`: found integer 1, expected a boolean", false},
      {"on again", R"({"on":true,"x":0})", true, "null", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto a = f.pc_call("pc_auto", row.args);
    EXPECT_EQ(a.ok, row.ok);
    EXPECT_EQ(a.text, row.text);
    EXPECT_EQ(f.client->pc_state().is_auto, row.is_auto);
    // The setting is checked both in the client's memory and in its config file, so a toggle has
    // to be written out at once.
    EXPECT_NE(fixtures::read_text(f.data() / pcclient::kCfgFile)->find(row.is_auto ? "\"auto\":true" : "\"auto\":false"),
              std::string::npos);
  }
  EXPECT_EQ(f.client->pc_state().rev, 0u) << "auto reloads nothing";

  // A parent and a queued id are set up before pc_forget; the state afterwards shows no PC, an
  // empty queue and rev 1, so forgetting counts as one change.
  f.client->set_parent(pcclient::Parent{"10.0.0.2", 47822, "Den", "t"});
  f.client->downloads().add({"b7"});  // queued, with no download thread
  EXPECT_EQ(f.pc_call("pc_forget").text, "null");
  EXPECT_EQ(f.pc_call("pc_state").text,
            R"({"joined":false,"pc":"","online":false,"msg":"","auto":true,"dl":"","dl_done":0,"dl_total":0,)"
            R"("queue":[],"rev":1,"books":0})");
}

// With no running client, each command that needs one panics with "pcbooks not started". The one
// args object carries both on and id, so the argument checks pass and each command gets as far as
// the client lookup.
TEST(PcCommands, WithoutAClientTheyPanic) {
  LibraryFixture f;
  ASSERT_EQ(pcclient::running_client(), nullptr);
  for (const char* name : {"pc_state", "pc_auto", "pc_forget", "pc_cancel", "pc_remove"}) {
    SCOPED_TRACE(name);
    auto answer = std::make_shared<Answer>();
    try {
      // dispatch_command is called directly so the panic reaches this test, and the AnswerSink
      // records whether the reply was still answered.
      dispatch_command(f.env(), name, R"({"on":true,"id":"b7"})", shell::Reply(std::make_unique<AnswerSink>(answer)));
      ADD_FAILURE() << "no panic";
    } catch (const guard::Panic& p) {
      EXPECT_STREQ(p.what(), "pcbooks not started");
    }
    // The call is still answered once, by its unanswered reply.
    EXPECT_EQ(answer->count, 1);
    EXPECT_FALSE(answer->ok);
  }
  // The library commands answer as with no PC.
  EXPECT_EQ(f.call("library").text, "[]");
}

TEST(PcCommands, DownloadAndCancelWhileNotJoined) {
  PcFixture f;
  // pc_download answers with the same message whether a client exists and is not joined, or there
  // is no client at all, as in `without`.
  EXPECT_EQ(f.pc_call("pc_download", R"({"id":"b7"})").text, "Join a PC first (SETTINGS > BOOKS FROM THE PC)");
  LibraryFixture without;
  EXPECT_EQ(without.call("pc_download", R"({"id":"b7"})").text, "Join a PC first (SETTINGS > BOOKS FROM THE PC)");
  f.client->downloads().add({"a", "b7", "c"});
  auto cancelled = f.pc_call("pc_cancel", R"({"id":"b7"})");
  EXPECT_TRUE(cancelled.ok);
  EXPECT_EQ(cancelled.text, "null");
  // Cancelling b7 rewrites the queue file without it and keeps the order of the others; stop_asked
  // stays false because no download was running.
  EXPECT_EQ(fixtures::read_text(f.data() / pcclient::kQueueFile), R"(["a","c"])");
  EXPECT_FALSE(f.client->downloads().stop_asked());  // nothing was downloading
  EXPECT_EQ(f.pc_call("pc_cancel", "{}").text, "invalid argument `id` of command `pc_cancel`: the key is missing");
  // Removing a book never downloaded succeeds and counts a change.
  EXPECT_EQ(f.pc_call("pc_remove", R"({"id":"zz"})").text, "null");
  EXPECT_EQ(f.client->pc_state().rev, 1u);
  // Not joined: the sync does nothing, the TV asks to connect.
  EXPECT_EQ(f.pc_call("pc_sync").text, "null");
  EXPECT_EQ(f.pc_call("pc_tv", R"({"cmd":"toggle","id":"","p":null})").text,
            "Connect to the PC first (Settings > BOOKS FROM THE PC)");
  EXPECT_EQ(f.pc_call("pc_tv", R"({"cmd":"toggle","id":""})").text,
            "invalid argument `p` of command `pc_tv`: the key is missing");
  EXPECT_EQ(f.pc_call("pc_tv_state").text, "not joined to a PC");
}

// A finished download is a library book with its cover; one without its
// marker is not.
TEST(PcCommands, DownloadedBooksJoinTheLibraryAndGiveTheirCovers) {
  // Only the folder "abc" has a done marker, so "unfinished" is left out of the library and its
  // cover is the empty string.
  PcFixture f;
  const fs::path done = f.client->book_folder("abc");
  fixtures::write_file(done / "book.json", R"({"id":"abc","title":"Old","dur":5,"files":[{"rel":"a/1.mp3","size":3}]})");
  fixtures::write_file(done / "done", "");
  fixtures::write_file(done / "cover.webp", "RIFF0000WEBPVP8 ");
  fixtures::write_file(done / "cover.gif", "GIF89a");
  fixtures::write_file(f.client->book_folder("unfinished") / "book.json", R"({"id":"unfinished"})");
  // The title comes from the client's book list ("New title"), not from book.json ("Old"), and the
  // id is prefixed "pc:".
  f.client->replace_book_list({pcbooks::PcBook{"abc", "New title"}}, "r");
  const std::string expected =
      R"([{"id":"pc:abc","title":"New title","author":"","series":"","order":"","dir":)" +
      testing::json_text(done.string()) + R"(,"files":[{"path":)" + testing::json_text((done / "a" / "1.mp3").string()) +
      R"(,"rel":"a/1.mp3","dur":0.0,"size":3,"start":0.0}],"chapters":[],"dur":5.0,"cover":)" +
      testing::json_text((done / "cover.gif").string()) + R"(,"cover_file":"","hidden_copies":0,"sabp":[]}])";
  EXPECT_EQ(f.pc_call("library").text, expected);
  EXPECT_EQ(f.pc_call("cover", R"({"id":"pc:abc"})").text, testing::json_text((done / "cover.gif").string()));
  EXPECT_EQ(f.pc_call("cover", R"({"id":"pc:unfinished"})").text, R"("")");
}

TEST(PcCommands, LibraryBorrowsSeriesFromTheClientsList) {
  PcFixture f;
  // The book list file is written before a new client is opened over the folder, and that client
  // replaces f.client, so this list is the one the library reads.
  fixtures::write_file(f.data() / pcclient::kBookListFile,
                       R"([{"id":"/m/b","title":"Dune","series":"Saga","order":"Saga 001","dur":100}])");
  f.client = client_in(f.data());
  records::Book book;
  book.id = "/m/b";
  book.title = "Dune";
  book.dur = 100;
  {
    auto locked = f.state().lock();
    locked->books = {book};
  }
  auto r = f.pc_call("library");
  ASSERT_TRUE(r.ok);
  auto books = records::parse_books(r.text);
  ASSERT_TRUE(books);
  ASSERT_EQ(books->size(), 1u);
  // The library book has no series or order of its own; both come from the client's list entry
  // with the same id.
  EXPECT_EQ((*books)[0].series, "Saga");
  EXPECT_EQ((*books)[0].order, "Saga 001");
}

}  // namespace
}  // namespace tavro::app
