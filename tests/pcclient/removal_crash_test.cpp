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
#include <memory>
#include <utility>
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
#include "removal_fixture.h"

namespace tavro::pcclient {
namespace {

namespace fs = std::filesystem;
using testing::ClientFixture;
using testing::entries_in;
using testing::listed_whole;
using testing::put_book;
using testing::queued;

constexpr int kFiles = testing::kRemovalBookFiles;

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
    if (!client->downloads().begin_removal(id, {}).ok()) ::_exit(3);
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

// Removals joined to one under way amid its delete, with the book asked for
// again before or after them; once all have ended, the book is asked for
// again and comes back whole, as the download thread fetches it, and the
// process is killed. Every later start lists it whole and queues nothing:
// no mark of the ended removals is left to take it away.
TEST(RemovalCrash, AKillAfterJoinedRemovalsEndedSparesTheBookFetchedAgain) {
  enum class Act { kRemove, kAskAgain };
  struct Row {
    const char* name;
    std::vector<Act> amid_delete;
  };
  const Row rows[] = {
      {"a second removal", {Act::kRemove}},
      {"asked again, then removed", {Act::kAskAgain, Act::kRemove}},
      {"removed, then asked again", {Act::kRemove, Act::kAskAgain}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ClientFixture f;
    put_book(f, "back", true);
    put_book(f, "kept", true);
    f.write(kQueueFile, "[]");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::shared_ptr<PcClient> client;
      bool acted = false;
      client = f.open([&](ClientConfig& c) {
        c.on_removal_step = [&](std::string_view step, const fs::path&) {
          if (step != "delete" || std::exchange(acted, true)) return 0;
          for (const Act act : row.amid_delete) {
            if (act == Act::kAskAgain) {
              if (!client->downloads().request("back").empty()) ::_exit(3);
            } else {
              const Result<bool> begun = client->downloads().begin_removal("back", [](const Status&) {});
              if (!begun || *begun) ::_exit(4);  // not joined to the removal under way
            }
          }
          return 0;
        };
      });
      if (!fixtures::remove_book(*client, "back").ok()) ::_exit(5);
      // Asked for after every removal ended (queued already when the last
      // wish was the download), and fetched whole.
      if (!client->downloads().request("back").empty()) ::_exit(6);
      put_book(f, "back", true);
      client->downloads().drop("back");
      ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE(start);
      auto next = f.open();
      EXPECT_EQ(listed_whole(*next), (std::set<std::string>{"back", "kept"}));
      EXPECT_FALSE(queued(*next, "back"));
      EXPECT_EQ(entries_in(f.data() / kDownloadsFolder / kRemovalsFolder), 0u);
    }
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
