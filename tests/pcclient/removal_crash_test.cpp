// Removals of downloaded books cut off by a real SIGKILL at chosen points
// (the removal runs in a child process that kills itself there), and
// removals whose move or delete fails. Whatever happens, the next start
// lists the book with every file on disk, or neither lists, queues nor
// fetches it, and nothing of a removed book is left on disk; a book asked
// for again during its removal stays queued.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/part_file.h"
#include "client_fixture.h"
#include "fixtures/book_removal.h"
#include "pcclient/client_files.h"
#include "pcclient/download_folder.h"
#include "pcclient/download_queue.h"
#include "pcclient/removal_marks.h"

namespace tavro::pcclient {
namespace {

namespace fs = std::filesystem;
using testing::ClientFixture;

constexpr int kFiles = 300;

std::string rel_of(int i) { return "cd" + std::to_string(i % 3) + "/" + std::to_string(i) + ".mp3"; }

// A downloaded book of kFiles files of 4 bytes in three sub-folders: whole
// with its done marker, or cut off half way with a part file.
void put_book(const ClientFixture& f, const std::string& id, bool done) {
  const fs::path folder = book_folder(f.data(), id).lexically_relative(f.data());
  std::string record = R"({"id":")" + id + R"(","title":"T )" + id + R"(","files":[)";
  for (int i = 0; i < kFiles; ++i) {
    record += std::string(i ? "," : "") + R"({"rel":")" + rel_of(i) + R"(","size":4})";
    if (done || i < kFiles / 2) f.write(folder / rel_of(i), "tide");
  }
  f.write(folder / kBookFile, record + "]}");
  if (done) {
    f.write(folder / kDoneMarker, "");
  } else {
    f.write(folder / "cd2" / ".152.mp3.part", "ti");
  }
}

// The books a start lists as finished, each checked to have every file.
std::set<std::string> listed_whole(const PcClient& client) {
  std::set<std::string> ids;
  for (const DownloadedBook& d : client.list_downloaded()) {
    if (!d.done) continue;
    for (const pcbooks::PcFile& file : d.book.files) {
      std::error_code ec;
      EXPECT_EQ(fs::file_size(client.book_folder(d.book.id) / file.rel, ec), file.size) << d.book.id << " " << file.rel;
    }
    ids.insert(d.book.id);
  }
  return ids;
}

bool queued(const PcClient& client, const std::string& id) {
  const std::vector<std::string> ids = client.downloads().ids();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::size_t entries_in(const fs::path& folder) {
  std::error_code ec;
  std::size_t n = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

enum class KillAt {
  kQueueSave,    // the mark is on disk, the queue still holds the book
  kWait,         // the removal waits for the download thread
  kMove,         // before the rename of the book's folder
  kFirstDelete,  // the folder moved, nothing of it deleted
  kMidDelete,    // half of the moved folder deleted
};

// Kills the process as the queue's new content reaches the disk.
void kill_at_queue_save(DurableStep step, const fs::path& path) {
  if (step == DurableStep::kFileSynced && path.filename().string().find(kQueueFile) != std::string::npos) {
    ::raise(SIGKILL);
  }
}

// Removes `id` in a child process that kills itself at `at`; `again`: the
// book is asked for again once the removal has begun. Gives once the child
// is dead.
void remove_and_kill(const ClientFixture& f, const std::string& id, KillAt at, bool again) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int deleted = 0;
    auto client = f.open([&](ClientConfig& c) {
      c.on_removal_step = [&](std::string_view step, const fs::path&) {
        if ((at == KillAt::kMove && step == "move") ||
            (step == "delete" && ++deleted == (at == KillAt::kFirstDelete ? 1 : kFiles / 2))) {
          ::raise(SIGKILL);
        }
        return 0;
      };
    });
    if (at == KillAt::kQueueSave) set_durable_observer(kill_at_queue_save);
    if (!begin_remove_download(*client, id, {}).ok()) ::_exit(3);
    if (again && !client->downloads().request(id).empty()) ::_exit(4);
    if (at == KillAt::kWait) ::raise(SIGKILL);
    finish_remove_download(*client, id).ignore();
    ::_exit(5);  // the kill point was never reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
}

TEST(RemovalCrash, AKilledRemovalLeavesTheBookWholeOrGoneForGood) {
  struct Row {
    const char* name;
    KillAt at;
    bool done;   // the book was downloaded whole
    bool again;  // asked for again during the removal
  };
  const Row rows[] = {
      {"queue save, finished", KillAt::kQueueSave, true, false},
      {"queue save, unfinished", KillAt::kQueueSave, false, false},
      {"wait, unfinished", KillAt::kWait, false, false},
      {"move, finished", KillAt::kMove, true, false},
      {"first delete, finished", KillAt::kFirstDelete, true, false},
      {"mid delete, finished", KillAt::kMidDelete, true, false},
      {"mid delete, unfinished", KillAt::kMidDelete, false, false},
      {"move, asked again", KillAt::kMove, false, true},
      {"mid delete, asked again", KillAt::kMidDelete, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ClientFixture f;
    put_book(f, "gone", row.done);
    put_book(f, "kept", true);
    // An unfinished book is queued, as its download left it.
    f.write(kQueueFile, row.done ? "[]" : R"(["gone"])");
    remove_and_kill(f, "gone", row.at, row.again);

    auto next = f.open();
    EXPECT_EQ(listed_whole(*next), std::set<std::string>{"kept"});
    EXPECT_EQ(queued(*next, "gone"), row.again);
    EXPECT_FALSE(fs::exists(next->book_folder("gone")));
    EXPECT_EQ(entries_in(f.data() / kDownloadsFolder / kRemovalsFolder), 0u) << "nothing of it is left";
    EXPECT_EQ(f.read(kQueueFile), row.again ? R"(["gone"])" : "[]");
    // And a start after that one changes nothing.
    next.reset();
    auto third = f.open();
    EXPECT_EQ(queued(*third, "gone"), row.again);
    EXPECT_EQ(listed_whole(*third), std::set<std::string>{"kept"});
  }
}

// A removal whose move fails leaves the book whole and listed, now and at
// the next start, and says why; one whose delete fails has taken the book
// out of the library for good, says why, and the next start deletes what
// is left.
TEST(RemovalCrash, AFailedMoveOrDeleteLeavesNoHalfBook) {
  struct Row {
    const char* name;
    const char* failing_step;
    int err;
    const char* answer;
    bool listed;
  };
  const Row rows[] = {
      {"move", "move", EBUSY, "Device or resource busy (os error 16)", true},
      {"delete", "delete", EPERM, "Operation not permitted (os error 1)", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ClientFixture f;
    put_book(f, "b", true);
    int calls = 0;
    auto client = f.open([&](ClientConfig& c) {
      c.on_removal_step = [&](std::string_view step, const fs::path&) {
        // The delete fails at the 20th entry, with part of the folder gone.
        return step == row.failing_step && (step == "move" || ++calls == 20) ? row.err : 0;
      };
    });
    const std::uint64_t rev = client->pc_state().rev;
    EXPECT_EQ(fixtures::remove_book(*client, "b").message(), row.answer);
    EXPECT_EQ(listed_whole(*client), row.listed ? std::set<std::string>{"b"} : std::set<std::string>{});
    EXPECT_EQ(client->pc_state().rev, row.listed ? rev : rev + 1);
    EXPECT_FALSE(queued(*client, "b"));
    client.reset();

    auto next = f.open();
    EXPECT_EQ(listed_whole(*next), row.listed ? std::set<std::string>{"b"} : std::set<std::string>{});
    EXPECT_FALSE(queued(*next, "b"));
    EXPECT_EQ(entries_in(f.data() / kDownloadsFolder / kRemovalsFolder), 0u);
  }
}

}  // namespace
}  // namespace tavro::pcclient
