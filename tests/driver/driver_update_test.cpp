// The update commands in the real program start-up, through the driver: the
// endpoint and key from the environment count only in automation mode, and
// an install replaces the running driver, which goes on as the new version.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "driver_process.h"
#include "fixtures/loopback_http.h"
#include "fixtures/minisign_tool.h"
#include "fixtures/temp_folder.h"

namespace tavro::driver {
namespace {

namespace fs = std::filesystem;
using fixtures::TempFolder;
using testing::DriverProcess;

class DriverUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);
    if (!fixtures::have_minisign()) GTEST_SKIP() << "minisign is not installed";
    keys_ = fixtures::make_minisign_keys(tmp_.path(), "update");
  }

  std::map<std::string, std::string> env(bool automation) const {
    std::map<std::string, std::string> e = {{"TAVRO_UPDATE_ENDPOINT", server_.url("/updates/tavro-books.json")},
                                            {"TAVRO_UPDATE_PUBKEY", keys_.public_key}};
    if (automation) e["TAVRO_AUTOMATION"] = "1";
    return e;
  }

  void offer(const std::string& signature) {
    server_.set("/updates/tavro-books.json",
                {200, R"({"version":"0.1.37","notes":"n","url":")" + server_.url("/pkg") + R"(","signature":")" +
                          signature + R"("})"});
  }

  TempFolder tmp_;
  fixtures::LoopbackHttp server_;
  fixtures::MinisignKeyPair keys_;
};

TEST_F(DriverUpdate, TheEnvironmentCountsOnlyInAutomationMode) {
  offer("unused");
  {
    DriverProcess driver(tmp_.path() / "xdg", tmp_.path() / "home", env(false));
    ASSERT_TRUE(driver.started());
    EXPECT_EQ(driver.call(R"({"cmd":"check_update"})"),
              R"x({"err":"This build has no update server (updates.tavro.invalid)"})x");
    EXPECT_EQ(driver.wait(), 0);
  }
  EXPECT_TRUE(server_.requests().empty());
  DriverProcess driver(tmp_.path() / "xdg", tmp_.path() / "home", env(true));
  ASSERT_TRUE(driver.started());
  EXPECT_EQ(driver.call(R"({"cmd":"check_update"})"), R"({"ok":{"version":"0.1.37","notes":"n"}})");
  EXPECT_EQ(driver.wait(), 0);
}

// A program file of tens of megabytes, read in one go.
std::optional<std::string> read_whole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!in) return std::nullopt;
  return bytes;
}

// The image a process runs is the file at `path` (and not an older, replaced one).
bool runs_file(pid_t pid, const fs::path& path) {
  struct stat running {}, file {};
  return ::stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &running) == 0 &&
         ::stat(path.c_str(), &file) == 0 && running.st_ino == file.st_ino && running.st_dev == file.st_dev;
}

TEST_F(DriverUpdate, AnInstallRestartsAsTheNewVersion) {
  auto program = read_whole(TAVRO_BOOKS_DRIVER);
  ASSERT_TRUE(program);
  fs::path installed = tmp_.path() / "bin" / "books-driver";
  fixtures::write_file(installed, *program);
  ::chmod(installed.c_str(), 0755);
  // The next version: the same driver announcing 0.1.37.
  std::string next = *program;
  const std::string from("0.1.36\0", 7), to("0.1.37\0", 7);
  std::size_t replaced = 0;
  for (std::size_t at = next.find(from); at != std::string::npos; at = next.find(from, at + 1), ++replaced) {
    next.replace(at, from.size(), to);
  }
  ASSERT_GT(replaced, 0u);
  fs::path package = tmp_.path() / "package";
  fixtures::write_file(package, next);
  offer(fixtures::minisign_sign(keys_, package, false));
  server_.set("/pkg", {200, next});

  DriverProcess driver(tmp_.path() / "xdg", tmp_.path() / "home", env(true), installed);
  ASSERT_TRUE(driver.started());
  driver.send(R"({"cmd":"install_update"})");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(read_whole(installed) == next && runs_file(driver.pid(), installed)) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(runs_file(driver.pid(), installed));
  // Same process, new program: it answers, and as 0.1.37 nothing is newer.
  EXPECT_EQ(driver.call(R"({"cmd":"check_update"})"), R"({"ok":null})");
  EXPECT_EQ(driver.wait(), 0);
  EXPECT_TRUE(driver.rest().empty());
}

// What installs killed part way left beside the program goes at the next
// start; the file of an install still under way (its lock held) stays.
TEST(DriverStart, LeftoversOfKilledInstallsAreRemoved) {
  TempFolder tmp;
  auto program = read_whole(TAVRO_BOOKS_DRIVER);
  ASSERT_TRUE(program);
  const fs::path installed = tmp.path() / "bin" / "books-driver";
  fixtures::write_file(installed, *program);
  ::chmod(installed.c_str(), 0755);
  const fs::path left = tmp.path() / "bin" / ".books-driver.update-Ab12Cd";
  const fs::path held = tmp.path() / "bin" / ".books-driver.update-Xy34Zw";
  for (const fs::path& p : {left, held}) fixtures::write_file(p, std::string(1 << 20, 'p'));
  const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  DriverProcess driver(tmp.path() / "xdg", tmp.path() / "home", {}, installed);
  ASSERT_TRUE(driver.started());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (fs::exists(left) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(fs::exists(left));
  EXPECT_EQ(driver.call(R"({"cmd":"roots"})"), R"({"ok":[]})");
  EXPECT_EQ(driver.wait(), 0);
  EXPECT_TRUE(fs::exists(held));
  EXPECT_EQ(read_whole(installed), program);
  ::close(holder);
}

}  // namespace
}  // namespace tavro::driver
