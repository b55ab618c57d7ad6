// The removals folder when it is not the plain folder the program made: a
// link or a file in its place is never followed, so nothing outside the
// data folder changes; a folder that cannot be searched fails a removal
// with the system's text and holds up no start.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/errno_text.h"
#include "client_fixture.h"
#include "fixtures/book_removal.h"
#include "fixtures/temp_folder.h"
#include "pcclient/client_files.h"
#include "pcclient/download_folder.h"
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

// Every entry under `root`: a file with its bytes, a folder, a link with
// where it points.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> found;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = e.path().lexically_relative(root).string();
    if (e.is_symlink()) {
      found[rel] = "link to " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      found[rel] = "folder";
    } else {
      found[rel] = "file " + fixtures::read_text(e.path()).value_or("?");
    }
  }
  return found;
}

// A start, a removal of a finished book, and a second start, with a link or
// a file where the removals folder belongs. The folder outside holds what
// a start would take for its own: a file, a sub-folder, a removal's mark
// and a moved book. It is the same afterwards; the book is gone, the other
// stays, and the removals folder is a plain, empty folder.
TEST(RemovalsFolder, WhatStandsInItsPlaceIsNeverFollowed) {
  enum class InPlace { kLinkToFolder, kLinkToNothing, kFile };
  const struct {
    const char* name;
    InPlace in_place;
  } rows[] = {
      {"a link to a folder outside", InPlace::kLinkToFolder},
      {"a link to nothing", InPlace::kLinkToNothing},
      {"a file", InPlace::kFile},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ClientFixture f;
    fixtures::TempFolder outside;
    const std::string mark_like = book_folder_name("elsewhere");
    outside.write("notes.txt", "mine");
    outside.write("sub/inner.txt", "also mine");
    outside.write(mark_like, "");
    outside.write(mark_like + ".1/a.mp3", "tide");
    const auto before = snapshot(outside.path());
    put_book(f, "b", true);
    put_book(f, "kept", true);
    const fs::path removals = f.data() / kDownloadsFolder / kRemovalsFolder;
    switch (row.in_place) {
      case InPlace::kLinkToFolder:
        fs::create_directory_symlink(outside.path(), removals);
        break;
      case InPlace::kLinkToNothing:
        fs::create_directory_symlink(outside.path() / "none", removals);
        break;
      case InPlace::kFile:
        f.write(removals.lexically_relative(f.data()), "not a folder");
        break;
    }

    {
      auto client = f.open();
      const Status removed = fixtures::remove_book(*client, "b");
      EXPECT_TRUE(removed.ok()) << removed.message();
      EXPECT_EQ(listed_whole(*client), std::set<std::string>{"kept"});
    }
    auto next = f.open();
    EXPECT_EQ(listed_whole(*next), std::set<std::string>{"kept"});
    EXPECT_EQ(snapshot(outside.path()), before);
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(removals)));
    EXPECT_EQ(entries_in(removals), 0u);
  }
}

// Runs `body` in a child process as a user whom folder modes bind (as
// root: nobody, after `owned` was handed over). The child's exit code, or
// -1 when it had not ended within a bound far above what a start takes
// (it is then killed).
int exit_code_as_ordinary_user(const fs::path& owned, const std::function<int()>& body) {
  const bool root = ::geteuid() == 0;
  if (root) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(owned)) {
      if (::lchown(e.path().c_str(), 65534, 65534) != 0) return -2;
    }
    if (::chown(owned.c_str(), 65534, 65534) != 0) return -2;
  }
  const pid_t child = ::fork();
  if (child < 0) return -3;
  if (child == 0) {
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    ::_exit(body());
  }
  int status = 0;
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > bound) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -4;
}

// A removal cut off before its move (its mark in the removals folder, the
// book's folder in place), and the removals folder readable but not
// searchable. The start ends, leaving the book listed and whole; a removal
// then answers with the system's text and leaves it so. Once the folder
// can be used again, the next start ends the removal that was cut off.
TEST(RemovalsFolder, OneThatCannotBeSearchedHoldsUpNoStart) {
  ClientFixture f;
  put_book(f, "b", true);
  const fs::path removals = f.data() / kDownloadsFolder / kRemovalsFolder;
  f.write(removals.lexically_relative(f.data()) / book_folder_name("b"), "");
  ASSERT_EQ(::chmod(removals.c_str(), 0600), 0);

  const int code = exit_code_as_ordinary_user(f.data(), [&] {
    auto client = f.open();
    if (listed_whole(*client) != std::set<std::string>{"b"}) return 10;
    const Status removed = fixtures::remove_book(*client, "b");
    if (removed.message() != io_error_text(EACCES)) return 11;
    if (listed_whole(*client) != std::set<std::string>{"b"}) return 12;
    return 0;
  });
  EXPECT_EQ(code, 0) << "-1: the start never ended";

  ASSERT_EQ(::chmod(removals.c_str(), 0700), 0);
  EXPECT_TRUE(fs::exists(removals / book_folder_name("b"))) << "the cut-off removal's mark stays";
  auto next = f.open();
  EXPECT_EQ(listed_whole(*next), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(next->book_folder("b")));
  EXPECT_FALSE(queued(*next, "b"));
  EXPECT_EQ(entries_in(removals), 0u);
}

}  // namespace
}  // namespace tavro::pcclient
