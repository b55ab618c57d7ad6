// Putting a new program file in place: the file, its mode, no leftovers, a
// refused folder that stays as it was, and two installs at once.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "fixtures/temp_folder.h"
#include "updater/executable_install.h"

namespace tavro::updater {
namespace {

namespace fs = std::filesystem;

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::size_t entries_in(const fs::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST(ExecutableInstall, ReplacesTheFileWithMode0755AndLeavesNothingElse) {
  fixtures::TempFolder dir;
  fs::path target = dir.path() / "tavro-books";
  fixtures::write_file(target, std::string_view("old program"));
  ::chmod(target.c_str(), 0700);
  const std::string fresh(70000, 'n');
  ASSERT_TRUE(install_executable(target, bytes_of(fresh)).ok());
  EXPECT_EQ(fixtures::read_text(target), fresh);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

// An install killed part way leaves its temporary file beside the program.
// Such files go at the next install and at the program's start, but never
// one that an install under way holds, nor anything else beside the program;
// once its install is gone, a held file goes too.
TEST(ExecutableInstall, LeftoversOfKilledInstallsAreRemoved) {
  struct Way {
    const char* name;
    std::function<void(const fs::path&)> remove;
    std::string program_after;
  };
  const Way ways[] = {
      {"the next install",
       [](const fs::path& target) { ASSERT_TRUE(install_executable(target, bytes_of("new program")).ok()); },
       "new program"},
      {"the program's start", [](const fs::path& target) { remove_update_leftovers(target); }, "old program"},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    fixtures::TempFolder dir;
    const fs::path target = dir.path() / "tavro-books";
    fixtures::write_file(target, std::string_view("old program"));
    const fs::path left = dir.path() / ".tavro-books.update-Ab12Cd";
    const fs::path held = dir.path() / ".tavro-books.update-Xy34Zw";
    const fs::path longer = dir.path() / ".tavro-books.update-longer-name";
    const fs::path other_program = dir.path() / ".other.update-Ab12Cd";
    for (const fs::path& p : {left, held, longer, other_program}) fixtures::write_file(p, std::string_view("partial"));
    const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    way.remove(target);
    EXPECT_EQ(fixtures::read_text(target), way.program_after);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(held));
    EXPECT_TRUE(fs::exists(longer));
    EXPECT_TRUE(fs::exists(other_program));
    EXPECT_EQ(entries_in(dir.path()), 4u);
    ::close(holder);
    remove_update_leftovers(target);
    EXPECT_FALSE(fs::exists(held));
  }
  remove_update_leftovers(fs::path());  // no program file known: nothing to do
}

TEST(ExecutableInstall, TheOwnPathIsThisTestProgram) {
  auto own = read_own_executable();
  ASSERT_TRUE(own.ok());
  EXPECT_TRUE(own->is_absolute());
  EXPECT_TRUE(fs::equivalent(*own, "/proc/self/exe"));
}

// Runs `body` as a user who may not write to the folder: as root, in a child
// that has become nobody; otherwise here. The child reports through its code.
void as_unprivileged(const std::function<bool()>& body) {
  if (::geteuid() != 0) {
    EXPECT_TRUE(body());
    return;
  }
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
    ::_exit(dropped && body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ExecutableInstall, AnUnwritableFolderIsRefusedAndNothingChanges) {
  fixtures::TempFolder dir;
  fs::path folder = dir.path() / "usr-bin";
  fs::create_directories(folder);
  fs::path target = folder / "tavro-books";
  fixtures::write_file(target, std::string_view("old program"));
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(folder.c_str(), 0555);
  const std::string expected_start = "The update can't be installed: the program's folder " + folder.string() +
                                     " can't be written to (";
  as_unprivileged([&] {
    const std::string fresh = "new program";
    tavro::Status checked = check_install_folder(target);
    tavro::Status installed = install_executable(target, bytes_of(fresh));
    return !checked.ok() && checked.message().starts_with(expected_start) && !installed.ok() &&
           installed.message() == checked.message();
  });
  EXPECT_EQ(fixtures::read_text(target), "old program");
  EXPECT_EQ(entries_in(folder), 1u);
}

TEST(ExecutableInstall, OnlyThePackageManagersProgramsAreTheSystems) {
  const struct {
    const char* path;
    bool system;
  } rows[] = {
      {"/usr/bin/tavro-books", true},
      {"/usr/games/tavro-books", true},
      {"/usr/lib/tavro/tavro-books", true},
      {"/usr/./bin/../bin/tavro-books", true},
      {"/usr/local/bin/tavro-books", false},
      {"/usr/local/../bin/tavro-books", true},
      {"/opt/tavro/tavro-books", false},
      {"/home/me/usr/bin/tavro-books", false},
      {"/usrx/bin/tavro-books", false},
      {"usr/bin/tavro-books", false},
      {"", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(installed_by_system(row.path), row.system) << row.path;
  }
}

TEST(ExecutableInstall, AProgramFromTheSystemsPackagesIsRefusedWithTheirText) {
  // Whatever the rights: root, who may write /usr/bin, is refused too.
  tavro::Status checked = check_install_folder("/usr/bin/tavro-books");
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.message(), system_package_refusal());
  EXPECT_NE(checked.message().find("updates come with them"), std::string::npos);
  EXPECT_EQ(install_executable("/usr/bin/tavro-books", bytes_of("x")).message(), system_package_refusal());
}

TEST(ExecutableInstall, TwoInstallsAtOnceNeverMixTheirFiles) {
  fixtures::TempFolder dir;
  fs::path target = dir.path() / "tavro-books";
  fixtures::write_file(target, std::string_view("old program"));
  const std::string a(1 << 20, 'a');
  const std::string b(1 << 20, 'b');
  for (int round = 0; round < 3; ++round) {
    std::thread first([&] { EXPECT_TRUE(install_executable(target, bytes_of(a)).ok()); });
    std::thread second([&] { EXPECT_TRUE(install_executable(target, bytes_of(b)).ok()); });
    first.join();
    second.join();
    auto now = fixtures::read_text(target);
    ASSERT_TRUE(now);
    EXPECT_TRUE(*now == a || *now == b) << "a mixed file of " << now->size() << " bytes";
    EXPECT_EQ(entries_in(dir.path()), 1u);
  }
}

}  // namespace
}  // namespace tavro::updater
