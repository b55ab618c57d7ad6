// The PC's book list against a fake PC: when a revision goes with the
// request, which replies are taken (whole or not at all), what is stored,
// the `here` marks, and fetches that overlap.

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "fixtures/thread_blocked.h"
#include "fixtures/wait.h"
#include "pcbooks/pc_book_json.h"
#include "pcclient/answer_caps.h"
#include "pcclient/book_list.h"
#include "pcclient/client_files.h"
#include "pcclient/download_folder.h"

namespace tavro::pcclient {
namespace {

using fixtures::FakeAnswer;
using fixtures::FakePc;
using testing::JoinedFixture;
using Shape = FakeAnswer::Shape;
using namespace std::chrono_literals;

std::vector<std::string> ids_of(const std::vector<pcbooks::PcBook>& books) {
  std::vector<std::string> ids;
  for (const pcbooks::PcBook& b : books) ids.push_back(b.id);
  return ids;
}

// The query of the last list request, as sent.
std::string last_list_query(const FakePc& pc) {
  const std::vector<fixtures::FakeRequest> seen = pc.requests_for("/child/books");
  return seen.empty() ? "<none>" : seen.back().query;
}

TEST(BookList, RevisionQuery) {
  struct Row {
    const char* name;
    std::optional<std::string> rev;
    bool list_empty;
    const char* query;
  };
  const Row rows[] = {
      {"none stored", std::nullopt, false, ""},
      {"empty list", "r42", true, ""},
      {"trimmed", " r42\r\n", false, "&rev=r42"},
      {"unicode blanks trimmed", "\u00a0r42\u2003", false, "&rev=r42"},
      {"only blanks", " \t", false, "&rev="},
      {"encoded", "a/b c", false, "&rev=a%2Fb%20c"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(rev_query(row.rev, row.list_empty), row.query);
  }
}

TEST(BookList, RevisionFileAndQueryOnTheWire) {
  FakePc pc;
  pc.set_books(R"([{"id":"a"}])", "r1");
  struct Row {
    const char* name;
    std::optional<std::string> rev_file;  // nothing: no file
    bool list_stored;
    std::string query;  // after "t=..."
  };
  const Row rows[] = {
      {"no file", std::nullopt, true, ""},
      {"empty file", "", true, ""},
      {"not UTF-8", "r\xff", true, ""},
      {"stored list empty", "r0", false, ""},
      {"sent", " r0\n", true, "&rev=r0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    JoinedFixture f(pc);
    if (row.list_stored) f.client->replace_book_list({pcbooks::PcBook{"old"}}, "ignored");
    std::filesystem::remove(f.data() / kBookListRevFile);
    if (row.rev_file) f.write(kBookListRevFile, *row.rev_file);
    refresh_pc_books(*f.client, true);
    EXPECT_EQ(last_list_query(pc), "t=" + std::string("tok%2F1%20%2B%26") + row.query);
    EXPECT_EQ(ids_of(f.client->pc_book_list()), std::vector<std::string>{"a"});
    EXPECT_EQ(f.read(kBookListRevFile), "r1");
  }
}

TEST(BookList, RepliesTakenWholeOrNotAtAll) {
  FakePc pc;
  const std::string old_json = R"([{"id":"old","title":"Kept"}])";
  struct Row {
    const char* name;
    std::string body;
    std::vector<std::string> ids;  // the list afterwards
    std::string rev;               // pc-books.rev afterwards
  };
  const Row rows[] = {
      {"same wins over books", R"({"same": true, "books": []})", {"old"}, "r0"},
      {"same as a string is no same", R"({"same":"true","books":[{"id":"n"}],"rev":"9"})", {"n"}, "9"},
      {"same false", R"({"same":false,"books":[["n","T"]],"rev":"9"})", {"n"}, "9"},
      {"no rev", R"({"books":[{"id":"n"}]})", {"n"}, ""},
      {"numeric rev", R"({"books":[{"id":"n"}],"rev":5})", {"n"}, ""},
      {"empty list", R"({"books":[],"rev":"5"})", {}, "5"},
      {"repeated key keeps the last", R"({"books":[{"id":"n","id":"m"}],"rev":"2"})", {"m"}, "2"},
      {"no id", R"({"books":[{"id":"n"},{"title":"T"}],"rev":"2"})", {"old"}, "r0"},
      {"cover a string", R"({"books":[{"id":"n","cover":"yes"}],"rev":"2"})", {"old"}, "r0"},
      {"negative bytes", R"({"books":[{"id":"n","bytes":-1}],"rev":"2"})", {"old"}, "r0"},
      {"fractional bytes", R"({"books":[{"id":"n","bytes":1.0}],"rev":"2"})", {"old"}, "r0"},
      {"null title", R"({"books":[{"id":"n","title":null}],"rev":"2"})", {"old"}, "r0"},
      {"twelve values", R"({"books":[["n","","","","",0,[],[],0,false,"",1]],"rev":"2"})", {"old"}, "r0"},
      {"bad file", R"({"books":[{"id":"n","files":[{"size":5}]}],"rev":"2"})", {"old"}, "r0"},
      {"books not an array", R"({"books":{"id":"n"},"rev":"2"})", {"old"}, "r0"},
      {"an array", R"([])", {"old"}, "r0"},
      {"an empty object", R"({})", {"old"}, "r0"},
      {"not JSON", R"({"books":[)", {"old"}, "r0"},
      {"JSON and more", R"({"books":[],"rev":"2"} [])", {"old"}, "r0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    JoinedFixture f(pc);
    f.write(kBookListFile, old_json);
    f.client->replace_book_list(*pcbooks::parse_pc_book_list(old_json), "r0");
    const std::optional<std::string> list_file = f.read(kBookListFile);
    pc.push_answer("/child/books", FakeAnswer::status(200, row.body));
    const std::vector<pcbooks::PcBook> got = refresh_pc_books(*f.client, true);
    EXPECT_EQ(ids_of(got), row.ids);
    EXPECT_EQ(ids_of(f.client->pc_book_list()), row.ids);
    EXPECT_EQ(f.read(kBookListRevFile), row.rev);
    if (row.ids == std::vector<std::string>{"old"}) {
      EXPECT_EQ(f.read(kBookListFile), list_file);
    } else {
      EXPECT_EQ(f.read(kBookListFile), pcbooks::write_pc_books(f.client->pc_book_list()));
    }
    EXPECT_EQ(f.client->pc_state().msg, "");
    EXPECT_TRUE(f.client->pc_state().online);
  }
}

// "{"books":[<each of `books`>],"rev":"big"}".
std::string list_body(std::size_t count, std::string_view book) {
  std::string body = R"({"books":[)";
  body.reserve(count * (book.size() + 1) + 32);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) body += ',';
    body += book;
  }
  return body + R"(],"rev":"big"})";
}

// A list costs the client a bounded amount, however little its text is, and
// one that is taken is stored in a form that the next start reads back. A
// list over a bound is refused whole, says so, and leaves the PC online.
TEST(BookList, WhatAListMayCost) {
  FakePc pc;
  // A book of 30 files in their shortest form: 4 bytes each, far more
  // once stored, so 70,000 of them stay under the answer's cap but not
  // under the stored file's.
  std::string many_files = R"(["f","","","","",0,[],[)";
  for (int i = 0; i < 30; ++i) many_files += i ? R"(,[""])" : R"([""])";
  many_files += "]]";
  struct Row {
    const char* name;
    std::string body;
    std::string msg;  // empty: taken
  };
  const Row rows[] = {
      {"as many books as taken", list_body(kMaxPcBooks, R"([""])"), ""},
      {"one book more", list_body(kMaxPcBooks + 1, R"([""])"),
       "Den PC's book list is too large (more than 100000 books)"},
      {"too large once stored", list_body(70000, many_files), "Den PC's book list is too large (more than 64 MiB)"},
      {"one book over its text's cap", list_body(1, R"({"id":")" + std::string(kPcBookTextCap, 'a') + R"("})"),
       "Den PC's book list is too large (more than 4 MiB for one book)"},
      {"the answer over its cap", std::string(kBookListAnswerCap + 1, ' '),
       "Den PC's book list is too large (more than 64 MiB)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Large answers take a while under the sanitizers.
    JoinedFixture f(pc, {}, false, [](ClientConfig& c) { c.timeouts.request_read = std::chrono::seconds(20); });
    f.client->replace_book_list({pcbooks::PcBook{"old"}}, "r0");
    pc.push_answer("/child/books", FakeAnswer::status(200, row.body));
    refresh_pc_books(*f.client, true);
    EXPECT_EQ(f.client->pc_state().msg, row.msg);
    EXPECT_TRUE(f.client->pc_state().online);
    if (!row.msg.empty()) {
      EXPECT_EQ(ids_of(f.client->pc_book_list()), std::vector<std::string>{"old"});
      EXPECT_EQ(f.read(kBookListRevFile), "r0");
      continue;
    }
    EXPECT_EQ(f.client->pc_book_list().size(), kMaxPcBooks);
    f.client->stop();
    // The next start reads back every book that was taken.
    EXPECT_EQ(f.open()->pc_state().books, kMaxPcBooks);
  }
}

TEST(BookList, FailuresShowInTheStatusOnly) {
  FakePc pc;
  JoinedFixture f(pc);
  f.client->replace_book_list({pcbooks::PcBook{"old"}}, "r0");
  pc.push_answer("/child/books", FakeAnswer::status(503));
  EXPECT_EQ(ids_of(refresh_pc_books(*f.client, true)), std::vector<std::string>{"old"});
  EXPECT_EQ(f.client->pc_state().msg,
            "Den PC isn't sharing (TAVRO KEL > PLAY > MUSIC SERVER > Share this PC's library)");

  // No fetch when not asked, or when not joined: msg and online stay.
  const std::size_t asked = pc.requests().size();
  f.client->set_pc_msg("kept");
  refresh_pc_books(*f.client, false);
  f.client->forget_pc();
  EXPECT_EQ(ids_of(refresh_pc_books(*f.client, true)), std::vector<std::string>{"old"});
  EXPECT_EQ(pc.requests().size(), asked);
  EXPECT_EQ(f.client->pc_state().msg, "kept");
}

TEST(BookList, SameKeepsTheListAndAFreshJoinAsksForAll) {
  FakePc pc;
  pc.set_books(R"([{"id":"a","here":"done"}])", "r7");
  JoinedFixture f(pc);
  refresh_pc_books(*f.client, true);
  EXPECT_EQ(last_list_query(pc), "t=tok%2F1%20%2B%26");
  // The PC's own "here" is kept in the stored list and replaced in the reply.
  EXPECT_EQ(f.client->pc_book_list().front().here, "done");
  EXPECT_EQ(refresh_pc_books(*f.client, true).front().here, "");
  EXPECT_EQ(last_list_query(pc), "t=tok%2F1%20%2B%26&rev=r7");  // answered "same"
  EXPECT_EQ(f.read(kBookListRevFile), "r7");

  f.client->forget_pc();
  f.client->set_parent(testing::parent_of(pc));
  refresh_pc_books(*f.client, true);
  EXPECT_EQ(last_list_query(pc), "t=tok%2F1%20%2B%26");
}

TEST(BookList, HereMarks) {
  const std::vector<DownloadedBook> downloaded = {
      {pcbooks::PcBook{"done"}, true},     {pcbooks::PcBook{"half"}, false},  {pcbooks::PcBook{"half-q"}, false},
      {pcbooks::PcBook{"half-dl"}, false}, {pcbooks::PcBook{"twice"}, false}, {pcbooks::PcBook{"twice"}, true},
      {pcbooks::PcBook{"done-q"}, true},
  };
  const std::vector<std::string> queue = {"half-q", "queued", "done-q", "dl-no-folder-q"};
  struct Row {
    const char* id;
    const char* downloading;
    const char* here;
  };
  const Row rows[] = {
      {"done", "", "done"},
      {"done-q", "done-q", "done"},  // downloaded, and queued again
      {"half", "", "partial"},
      {"half-q", "", "getting"},
      {"half-dl", "half-dl", "getting"},  // taken off the queue by a cancel, still the download
      {"half-dl", "other", "partial"},
      {"twice", "", "partial"},  // the first folder counts
      {"queued", "", "getting"},
      {"dl-no-folder", "dl-no-folder", ""},  // the download counts only with a folder
      {"dl-no-folder-q", "dl-no-folder-q", "getting"},
      {"nothing", "", ""},
      {"DONE", "", ""},  // ids compared byte for byte
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.id) + " / " + row.downloading);
    std::vector<pcbooks::PcBook> books{pcbooks::PcBook{row.id}};
    books[0].here = "stale";
    mark_here(books, downloaded, row.downloading, queue);
    EXPECT_EQ(books[0].here, row.here);
  }
}

TEST(BookList, HereFromTheDownloadFolders) {
  FakePc pc;
  JoinedFixture f(pc);
  f.client->replace_book_list({pcbooks::PcBook{"d"}, pcbooks::PcBook{"p"}, pcbooks::PcBook{"q"}}, "");
  for (const char* id : {"d", "p"}) {
    json::Writer w;
    pcbooks::write_pc_book(w, pcbooks::PcBook{id});
    f.write(f.client->book_folder(id) / kBookFile, w.take());
  }
  f.write(f.client->book_folder("d") / kDoneMarker, "");
  f.client->downloads().add({"q"});  // queued, not downloading
  std::vector<std::string> here;
  for (const pcbooks::PcBook& b : refresh_pc_books(*f.client, false)) here.push_back(b.here);
  EXPECT_EQ(here, (std::vector<std::string>{"done", "partial", "getting"}));
  EXPECT_TRUE(pc.requests().empty());
}

TEST(BookList, OverlappingFetchesTakeTurns) {
  FakePc pc;
  pc.set_books(R"([{"id":"second"}])", "r2");
  JoinedFixture f(pc);
  f.client->replace_book_list({pcbooks::PcBook{"old"}}, "r0");
  FakeAnswer slow = FakeAnswer::shaped(Shape::kStall, FakeAnswer::status(200, R"({"books":[{"id":"first"}],"rev":"r1"})"));
  pc.push_answer("/child/books", slow);

  std::thread first([&] { refresh_pc_books(*f.client, true); });
  ASSERT_TRUE(pc.wait_for_requests("/child/books", 1));
  std::atomic<pid_t> second_id{0};
  std::thread second([&] {
    second_id = fixtures::current_thread_id();
    refresh_pc_books(*f.client, true);
  });
  // The second fetch either sleeps on the fetch lock or, were there none,
  // sends its request while the first one stalls.
  fixtures::wait_until([&] {
    return pc.requests_for("/child/books").size() > 1 || (second_id != 0 && fixtures::waits_on_lock(second_id));
  });
  // The second fetch waits for the first to be stored.
  EXPECT_EQ(pc.requests_for("/child/books").size(), 1u);
  pc.release();
  first.join();
  second.join();
  const std::vector<fixtures::FakeRequest> seen = pc.requests_for("/child/books");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].param("rev"), "r0");
  EXPECT_EQ(seen[1].param("rev"), "r1");  // sent after the first reply was stored
  EXPECT_EQ(ids_of(f.client->pc_book_list()), std::vector<std::string>{"second"});
  EXPECT_EQ(f.read(kBookListRevFile), "r2");
}

}  // namespace
}  // namespace tavro::pcclient
