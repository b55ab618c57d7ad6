// Whatever the client takes in, it stores so that the next start reads it
// back: a join whose link pc.json could not hold, a queue that would pass
// its file's cap, a book whose book.json would pass its cap, and a list
// revision too long to keep are refused or left out at the door, and what
// was taken survives a restart (a second client opened over the same data
// folder, as start-up opens it).

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/wait.h"
#include "pcbooks/pc_book_json.h"
#include "pcclient/answer_caps.h"
#include "pcclient/book_list.h"
#include "pcclient/client_files.h"
#include "pcclient/download_control.h"
#include "pcclient/download_folder.h"
#include "pcclient/download_queue.h"
#include "pcclient/download_worker.h"
#include "pcclient/join_pc.h"
#include "pcclient/pc_library.h"
#include "records/refused_file.h"

namespace tavro::pcclient {
namespace {

namespace fs = std::filesystem;
using fixtures::FakeAnswer;
using fixtures::FakePc;
using fixtures::wait_until;
using testing::ClientFixture;
using testing::JoinedFixture;
using testing::use_short_waits;

std::string json_text(std::string_view text) {
  std::string out;
  json::append_string(out, text);
  return out;
}

std::string allowed_answer(std::string_view name, std::string_view token) {
  return R"({"status":"allowed","token":)" + json_text(token) + R"(,"name":)" + json_text(name) + "}";
}

TEST(StoredFiles, AJoinIsKeptOnlyWhenPcJsonCanHandItBack) {
  FakePc pc;
  // The longest name whose link still fits pc.json with room for every
  // later change of the link.
  std::size_t longest = 0;
  {
    ClientFixture probe;
    Cfg cfg = probe.open()->current_cfg();
    cfg.parent = Parent{pc.ip(), pc.http_port(), "", "k"};
    longest = kCfgFileCap - kCfgChangeRoom - write_cfg_json(cfg).size();
  }
  ASSERT_GT(longest, std::size_t{1000000});
  struct Row {
    const char* name;
    std::string answer;
    std::string asked_name;  // the page's name for the PC
    bool kept;
  };
  const Row rows[] = {
      {"the longest name kept", allowed_answer(std::string(longest, 'N'), "k"), "Office PC", true},
      {"one byte more", allowed_answer(std::string(longest + 1, 'N'), "k"), "Office PC", false},
      {"a token that takes the room", allowed_answer("Den", std::string(longest, 'T')), "Office PC", false},
      // An answer just under the join's own cap, all of it name.
      {"a name of nearly 1 MiB",
       R"({"status":"allowed","token":"k","name":")" + std::string(1048516, 'N') + R"("})", "Office PC", false},
      // No name from the PC: the page's own name is the one kept.
      {"the page's name", R"({"status":"allowed","token":"k"})", std::string(longest + 1, 'P'), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_LE(row.answer.size(), kJoinAnswerCap);
    ClientFixture f;
    // A megabyte answer: a slow, instrumented run may pause longer than the
    // short stall wait, and no stall is tested here.
    auto client = f.open([](ClientConfig& c) {
      use_short_waits(c);
      c.timeouts.join_read = std::chrono::seconds(20);
    });
    const std::string my_id = client->current_cfg().my_id;
    const std::optional<std::string> before = f.read(kCfgFile);
    pc.push_answer("/child/join", FakeAnswer::status(200, row.answer));
    const Result<std::string> joined = join_pc(*client, pc.ip(), pc.http_port(), row.asked_name);
    if (!row.kept) {
      ASSERT_FALSE(joined.ok());
      EXPECT_EQ(joined.error().message, link_too_large_text(row.asked_name));
      EXPECT_FALSE(client->joined());
      EXPECT_EQ(f.read(kCfgFile), before);
      EXPECT_EQ(client->pc_state().rev, 0u);
    } else {
      ASSERT_TRUE(joined.ok()) << joined.error().message;
      EXPECT_EQ(*joined, "allowed");
      // The widest changes the link can take later: the longest address
      // and port, and auto switched off.
      ASSERT_TRUE(client->move_parent(*client->current_cfg().parent, "[ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255]",
                                      65535));
      client->set_auto(false);
    }
    const Cfg stored = client->current_cfg();
    client->stop();
    // The next start: the same device, the same pairing, nothing set aside.
    auto restarted = f.open();
    EXPECT_EQ(restarted->current_cfg(), stored);
    EXPECT_EQ(restarted->current_cfg().my_id, my_id);
    EXPECT_FALSE(fs::exists(records::refused_copy_path(f.data() / kCfgFile)));
  }
  EXPECT_EQ(link_too_large_text("Office PC"), "Office PC's name and token are too large to keep (more than 1 MiB)");
}

std::vector<std::string> big_ids(std::string_view letters, std::size_t size) {
  std::vector<std::string> ids;
  for (char c : letters) ids.push_back(std::string(size, c));
  return ids;
}

TEST(StoredFiles, TheQueueTakesNoBookItCouldNotReadBack) {
  ClientFixture f;
  auto client = f.open();
  client->set_parent(Parent{"127.0.0.2", 1, "Den PC", "t"});
  // A stopped client starts no download thread: the books stay queued, as
  // when the program is killed before it gets to them.
  client->stop();
  // Five listed books with ids of 4 MB each: the queue keeps four.
  const std::vector<std::string> ids = big_ids("abcde", 4000000);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(request_download(client.get(), ids[i]).ok());
  const Status fifth = request_download(client.get(), ids[4]);
  EXPECT_EQ(fifth.message(), queue_full_text());
  EXPECT_EQ(queue_full_text(),
            "The download queue is too large to keep (more than 16 MiB) - let some books finish first");
  const std::vector<std::string> four(ids.begin(), ids.begin() + 4);
  EXPECT_EQ(client->downloads().ids(), four);
  EXPECT_TRUE(request_download(client.get(), ids[0]).ok());  // queued already: nothing grows

  // The room left, to the byte: an id whose text (escapes counted) fills it.
  ASSERT_LT(fs::file_size(f.data() / kQueueFile), kQueueFileCap);
  const std::size_t room = kQueueFileCap - fs::file_size(f.data() / kQueueFile) - 3;  // quotes and comma
  const std::string filler = "zz" + std::string((room - 2) / 6, '\x01') + std::string((room - 2) % 6, 'z');
  EXPECT_FALSE(request_download(client.get(), filler + "z").ok());
  ASSERT_TRUE(request_download(client.get(), filler).ok());
  EXPECT_EQ(fs::file_size(f.data() / kQueueFile), kQueueFileCap);
  std::vector<std::string> all = four;
  all.push_back(filler);
  EXPECT_EQ(f.open()->downloads().ids(), all);

  // A book that left makes room for another.
  client->downloads().cancel(ids[0]);
  ASSERT_TRUE(request_download(client.get(), ids[4]).ok());
  all.erase(all.begin());
  all.push_back(ids[4]);
  EXPECT_EQ(f.open()->downloads().ids(), all);
}

TEST(StoredFiles, StartUpQueuesUnfinishedDownloadsWhileTheQueueHasRoom) {
  ClientFixture f;
  const std::vector<std::string> saved = big_ids("abcd", 4000000);
  std::string queue_file = "[";
  for (const std::string& id : saved) queue_file += (queue_file.size() > 1 ? "," : "") + json_text(id);
  f.write(kQueueFile, queue_file + "]");
  // Two unfinished downloads: one small enough for the room left, one not.
  const std::string large(1000000, 'L');
  f.write(fs::path(kDownloadsFolder) / "large" / kBookFile, R"({"id":")" + large + R"("})");
  f.write(fs::path(kDownloadsFolder) / "small" / kBookFile, R"({"id":"small"})");
  std::vector<std::string> expected = saved;
  expected.push_back("small");
  EXPECT_EQ(f.open()->downloads().ids(), expected);
  // Each start reads back what the last one saved.
  EXPECT_EQ(f.open()->downloads().ids(), expected);
  EXPECT_EQ(f.open()->downloads().ids(), expected);
  // The one left out stays on disk for the person to queue again.
  EXPECT_TRUE(fs::exists(f.data() / kDownloadsFolder / "large" / kBookFile));
}

// A book of `files` files in their shortest form, ["a"]: 4 bytes of text
// each, 43 once written out whole.
std::string book_of_files(std::string_view id, std::size_t files) {
  std::string book = R"({"id":")" + std::string(id) + R"(","files":[)";
  book.reserve(book.size() + files * 6 + 2);
  for (std::size_t i = 0; i < files; ++i) book += i ? R"(,["a"])" : R"(["a"])";
  return book + "]}";
}

TEST(StoredFiles, AListIsTakenOnlyWhenEachBookFitsItsBookJson) {
  FakePc pc;
  JoinedFixture f(pc, {}, false, [](ClientConfig& c) { c.timeouts.request_read = std::chrono::seconds(20); });
  f.client->replace_book_list({pcbooks::PcBook{"old"}}, "r0");
  // Under the text cap of one book, but over book.json's cap once stored.
  const std::string book = book_of_files("many", 400000);
  ASSERT_LT(book.size(), kPcBookTextCap);
  pc.push_answer("/child/books", FakeAnswer::status(200, R"({"books":[)" + book + R"(],"rev":"r1"})"));
  EXPECT_FALSE(fetch_book_list(*f.client));
  EXPECT_EQ(f.client->pc_state().msg, "Den PC's book list is too large (more than 16 MiB for one book)");
  ASSERT_EQ(f.client->pc_book_list().size(), 1u);
  EXPECT_EQ(f.client->pc_book_list()[0].id, "old");
  EXPECT_EQ(f.read(kBookListRevFile), "r0");

  // A book as large as one may be in the list: downloaded, and in the
  // library after a restart.
  const std::string title(kPcBookTextCap - 64, 'T');
  pc.set_books(R"([{"id":"wide","title":")" + title + R"("}])", "r2");
  ASSERT_TRUE(fetch_book_list(*f.client));
  ASSERT_TRUE(request_download(f.client.get(), "wide").ok());
  wait_until([&] { return !f.client->downloads().worker_running(); });
  EXPECT_EQ(f.client->pc_state().msg, "");
  f.client->stop();
  auto restarted = f.open();
  const std::vector<records::Book> library = pc_library_books(restarted.get());
  ASSERT_EQ(library.size(), 1u);
  EXPECT_EQ(library[0].id, "pc:wide");
  EXPECT_EQ(library[0].title, title);
  EXPECT_EQ(restarted->pc_book_list().size(), 1u);
}

// A list whose pc-books.json cannot be written (the disk is full: files
// may grow no further than 4 KiB) leaves pc-books.rev empty, not naming a
// list the device does not hold: after a restart the device, holding the
// old list, asks for the whole list again instead of being told it is the
// same.
TEST(StoredFiles, TheRevisionIsKeptOnlyWithItsList) {
  FakePc pc;
  JoinedFixture f(pc, {}, false, [](ClientConfig& c) { c.timeouts.request_read = std::chrono::seconds(20); });
  pc.set_books(R"([{"id":"a"},{"id":"b"}])", "old");
  ASSERT_TRUE(fetch_book_list(*f.client));
  ASSERT_EQ(f.read(kBookListRevFile), "old");

  pc.set_books(R"([{"id":"a"},{"id":"b"},{"id":"c","title":")" + std::string(8000, 'T') + R"("}])", "new");
  bool fetched = false;
  std::string logged;
  {
    const fixtures::FileSizeLimit full(4096);
    ASSERT_TRUE(full.ok());
    ::testing::internal::CaptureStderr();
    fetched = fetch_book_list(*f.client);
    logged = ::testing::internal::GetCapturedStderr();
  }
  EXPECT_TRUE(fetched);
  EXPECT_NE(logged.find(kBookListFile), std::string::npos) << logged;
  EXPECT_EQ(f.client->pc_book_list().size(), 3u);  // memory keeps the new list
  EXPECT_EQ(f.read(kBookListRevFile), "");

  f.client->stop();
  auto restarted = f.open();
  ASSERT_EQ(restarted->pc_book_list().size(), 2u);
  ASSERT_TRUE(fetch_book_list(*restarted));
  const std::vector<fixtures::FakeRequest> asked = pc.requests_for("/child/books");
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked.back().param("rev"), std::nullopt) << asked.back().query;
  EXPECT_EQ(restarted->pc_book_list().size(), 3u);
  EXPECT_EQ(f.read(kBookListRevFile), "new");
}

// A list stored before books were bounded by book.json's cap: such a book
// is not downloaded, and nothing of it is written.
TEST(StoredFiles, ABookWhoseRecordWouldNotReadBackIsNotDownloaded) {
  FakePc pc;
  ClientFixture f;
  pcbooks::PcBook big{"big"};
  big.title.assign(kBookFileCap, 'T');
  f.write(kBookListFile, pcbooks::write_pc_books({big}));
  auto client = f.open(use_short_waits);
  client->set_parent(testing::parent_of(pc));
  ASSERT_EQ(client->pc_book_list().size(), 1u);
  ASSERT_TRUE(request_download(client.get(), "big").ok());
  wait_until([&] { return !client->downloads().worker_running(); });
  EXPECT_EQ(client->pc_state().msg, book_record_too_large_text());
  EXPECT_EQ(book_record_too_large_text(), "That book's details are too large to keep (more than 16 MiB)");
  EXPECT_TRUE(client->downloads().ids().empty());
  EXPECT_FALSE(fs::exists(client->book_folder("big")));
  EXPECT_TRUE(pc.requests_for("/child/bookfile").empty());
  client->stop();
}

TEST(StoredFiles, ARevisionTooLongToReadBackIsNotKept) {
  FakePc pc;
  // Megabyte answers: the short stall wait would fail them on a slow,
  // instrumented run, and no stall is tested here.
  JoinedFixture f(pc, {}, false, [](ClientConfig& c) { c.timeouts.request_read = std::chrono::seconds(20); });
  const std::string longest(kBookListRevFileCap, 'r');
  pc.set_books(R"([{"id":"a"},{"id":"b"}])", longest + "r");
  ASSERT_TRUE(fetch_book_list(*f.client));
  EXPECT_EQ(f.client->pc_book_list().size(), 2u);
  EXPECT_EQ(f.read(kBookListRevFile), "");
  // As after a reply without a revision: the next fetch asks for the whole list.
  ASSERT_TRUE(fetch_book_list(*f.client));
  EXPECT_EQ(pc.requests_for("/child/books").back().query.find("&rev="), std::string::npos);

  pc.set_books(R"([{"id":"a"}])", longest);
  ASSERT_TRUE(fetch_book_list(*f.client));
  EXPECT_EQ(load_stored_rev(f.data()), longest);
}

// The book list and its revision are saved each through a temporary file
// of its own (no fixed pc-books.tmp that a cut-off save leaves for good), and
// start-up removes what earlier saves left: a pc-books.tmp of an earlier
// build, and the temporary files of a process that is gone. Other files,
// and the temporary files of a process still running, stay.
TEST(StoredFiles, LeftoversOfCutOffListSavesGoAtStart) {
  FakePc pc;
  pc.set_books(R"([{"id":"b1"}])", "r1");
  ClientFixture f;
  f.write("pc-books.tmp", std::string(4096, 'x'));
  f.write("pc-books.json.999999999-3.tmp", "[");  // no such process
  f.write("pc-books.rev.999999999-4.tmp", "r");
  const std::string live = "pc-books.json." + std::to_string(::getppid()) + "-0.tmp";
  f.write(live, "[");
  f.write("notes.tmp", "mine");
  auto client = f.open(use_short_waits);
  EXPECT_FALSE(fs::exists(f.data() / "pc-books.tmp"));
  EXPECT_FALSE(fs::exists(f.data() / "pc-books.json.999999999-3.tmp"));
  EXPECT_FALSE(fs::exists(f.data() / "pc-books.rev.999999999-4.tmp"));
  EXPECT_TRUE(fs::exists(f.data() / live));
  EXPECT_TRUE(fs::exists(f.data() / "notes.tmp"));
  client->set_parent(testing::parent_of(pc));
  refresh_pc_books(*client, true);
  ASSERT_TRUE(f.read(kBookListFile).has_value());
  EXPECT_TRUE(f.read(kBookListFile)->starts_with(R"([{"id":"b1")"));
  EXPECT_EQ(f.read(kBookListRevFile), "r1");
  std::vector<std::string> temporaries;
  for (const fs::directory_entry& e : fs::directory_iterator(f.data())) {
    const std::string name = e.path().filename().string();
    if (name.ends_with(".tmp") && name != live && name != "notes.tmp") temporaries.push_back(name);
  }
  EXPECT_EQ(temporaries, std::vector<std::string>{});
  client->stop();
}

}  // namespace
}  // namespace tavro::pcclient
