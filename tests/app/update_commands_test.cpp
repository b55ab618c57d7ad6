// The update commands through the dispatcher, with the real updater against
// a loopback server and keys made now by the minisign tool, and with a fake
// updater for the order of steps and the texts passed on.

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/build_context.h"
#include "app/embedded_files.h"
#include "app/update_commands.h"
#include "app/updater_source.h"
#include "fake_shell.h"
#include "fixtures/loopback_http.h"
#include "fixtures/minisign_tool.h"
#include "fixtures/temp_folder.h"
#include "updater/executable_install.h"

namespace tavro::app {
namespace {

namespace fs = std::filesystem;
using HttpAnswer = fixtures::LoopbackHttp::Answer;

// One command call: its answer, or the restart it asked the shell for.
struct Outcome {
  // An install that restarts never answers, so answered false with one restart is its success.
  bool answered = false;
  bool ok = false;
  std::string text;
  std::vector<fs::path> restarts;
};

struct Pending {
  // The answer is shared with the AnswerSink given to the dispatcher, so this thread can read it
  // while the command runs elsewhere.
  std::shared_ptr<Answer> answer = std::make_shared<Answer>();
};

Pending start(FakeShell& shell, std::string_view name) {
  Pending p;
  // State is null because neither update command needs library state.
  CommandEnv env{&shell, nullptr};
  // The arguments are always the empty object "{}". dispatch_command returning true only means the
  // command was accepted; the answer comes later.
  EXPECT_TRUE(dispatch_command(env, name, "{}", shell::Reply(std::make_unique<AnswerSink>(p.answer))));
  return p;
}

// Where a thread of this process is: in a sleep (as a restart waits for
// good once the shell has been asked), anywhere else, or ended.
enum class ThreadAt { kSleeping, kElsewhere, kGone };

// Reads the thread's /proc syscall line. Its first token is a syscall number while blocked. A
// running thread reads a word instead, so extraction fails and number stays -1. A failed read with
// the task folder gone means the thread has ended.
ThreadAt where_is(pid_t thread) {
  const fs::path task = "/proc/self/task/" + std::to_string(thread);
  std::ifstream call(task / "syscall");
  long number = -1;  // "running" reads as no number
  if (!(call >> number) && !fs::exists(task)) return ThreadAt::kGone;
  return number == SYS_clock_nanosleep || number == SYS_nanosleep ? ThreadAt::kSleeping : ThreadAt::kElsewhere;
}

// Waits for the answer or a restart, whichever comes.
Outcome finish(FakeShell& shell, Pending& p) {
  // Polls every 5 ms for up to 30 seconds. A run that times out returns with answered false and no
  // restarts.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  Outcome out;
  for (;;) {
    {
      std::lock_guard lock(p.answer->mutex);
      if (p.answer->count > 0) {
        out.answered = true;
        out.ok = p.answer->ok;
        out.text = p.answer->text;
      }
    }
    // Stays 0 when the shell recorded no restart thread.
    pid_t restarting = 0;
    {
      std::lock_guard lock(shell.mutex);
      out.restarts = shell.restarts;
      if (!shell.restart_threads.empty()) restarting = shell.restart_threads.back();
    }
    if (!out.restarts.empty()) {
      // A restart never answers. An answer that comes anyway comes from the
      // restarting thread before it ends; once that thread sleeps in the
      // restart's wait for good, no answer can come any more.
      fixtures::wait_until([&] {
        std::lock_guard lock(p.answer->mutex);
        return p.answer->count > 0 || where_is(restarting) != ThreadAt::kElsewhere;
      });
      // The answer is read once more after the wait, so a late answer from the restarting thread
      // is caught.
      std::lock_guard lock(p.answer->mutex);
      out.answered = p.answer->count > 0;
      out.ok = p.answer->ok;
      out.text = p.answer->text;
      break;
    }
    if (out.answered || std::chrono::steady_clock::now() > end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return out;
}

Outcome call(FakeShell& shell, std::string_view name) {
  Pending p = start(shell, name);
  return finish(shell, p);
}

TEST(UpdateCommandTable, BothAreTasks) {
  for (std::string_view name : {"check_update", "install_update"}) {
    SCOPED_TRACE(name);
    // Both update commands take no arguments, need no state and run as tasks.
    const Command* c = find_command(name);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->args.empty());
    EXPECT_FALSE(c->needs_state);
    EXPECT_EQ(c->runs, Runs::kTask);
  }
}

class UpdateCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two key pairs are made. "ours" is the one config() trusts, and "theirs" signs the wrong-key
    // case.
    if (!fixtures::have_minisign()) GTEST_SKIP() << "minisign is not installed";
    ours_ = fixtures::make_minisign_keys(dir_.path(), "ours");
    theirs_ = fixtures::make_minisign_keys(dir_.path(), "theirs");
    target_ = dir_.path() / "bin" / "tavro-books";
    fixtures::write_file(target_, std::string_view("old program"));
    // The literal is split after "\x7f" because E and F are hex digits and would otherwise join
    // the escape. The package file on disk is what every signature signs.
    package_ = "\x7f" "ELF new program " + std::string(30000, 'n');
    fixtures::write_file(package_file(), package_);
    use_config(config());
  }

  // Clearing the maker keeps one test's updater from reaching the next.
  void TearDown() override { set_updater_maker(nullptr); }

  fs::path package_file() const { return dir_.path() / "package"; }

  updater::UpdaterConfig config() const {
    updater::UpdaterConfig c;
    c.endpoint = server_.url("/updates/tavro-books.json");
    c.public_key = ours_.public_key;
    // Running 0.1.36 makes the offered 0.1.37 newer. Loopback HTTP is allowed because the local
    // server speaks plain http on 127.0.0.1.
    c.running_version = "0.1.36";
    c.executable = target_;
    c.allow_loopback_http = true;
    return c;
  }

  void use_config(updater::UpdaterConfig c) { use_updater_config(std::move(c)); }

  // The same url and signature are offered for both Linux platforms, so the manifest fits an
  // x86_64 or an aarch64 host. notes_member goes right after the version and must begin with a
  // comma.
  std::string manifest(std::string_view version, std::string_view signature, std::string_view notes_member = "") {
    return R"({"version":")" + std::string(version) + "\"" + std::string(notes_member) +
           R"(,"platforms":{"linux-x86_64":{"url":")" + server_.url("/pkg") + R"(","signature":")" +
           std::string(signature) + R"("},"linux-aarch64":{"url":")" + server_.url("/pkg") +
           R"(","signature":")" + std::string(signature) + R"("}}})";
  }

  void offer(std::string_view version, std::string_view signature, HttpAnswer package) {
    server_.set("/updates/tavro-books.json", {200, manifest(version, signature)});
    server_.set("/pkg", std::move(package));
  }

  void expect_untouched() {
    EXPECT_EQ(fixtures::read_text(target_), "old program");
    // Only the program's own file may remain in its folder. Any other file left by the install
    // fails the count of 1.
    EXPECT_EQ(std::distance(fs::directory_iterator(target_.parent_path()), fs::directory_iterator()), 1);
    std::lock_guard lock(shell_.mutex);
    EXPECT_TRUE(shell_.restarts.empty());
  }

  fixtures::TempFolder dir_;
  fixtures::LoopbackHttp server_;
  FakeShell shell_;
  fixtures::MinisignKeyPair ours_;
  fixtures::MinisignKeyPair theirs_;
  fs::path target_;
  std::string package_;
};

TEST_F(UpdateCommands, CheckReplies) {
  std::string sig = fixtures::minisign_sign(ours_, package_file(), false);
  struct Row {
    const char* name;
    HttpAnswer manifest;
    bool ok;
    std::string reply;
  };
  // Versions compare by number, not text. "0.1.9" is older than "0.1.36", and "0.1.100" is newer,
  // though as strings both orders flip. A 204 or a version that is not newer replies null. Missing
  // notes reply as "".
  const Row rows[] = {
      {"204: nothing offered", {204, ""}, true, "null"},
      {"same version", {200, manifest("0.1.36", sig)}, true, "null"},
      {"older version", {200, manifest("0.1.9", sig)}, true, "null"},
      {"newer version with notes", {200, manifest("0.1.37", sig, R"(,"notes":"Fixes \"x\"")")}, true,
       R"({"version":"0.1.37","notes":"Fixes \"x\""})"},
      {"newer version without notes", {200, manifest("0.2.0", sig)}, true, R"({"version":"0.2.0","notes":""})"},
      {"top-level form", {200, R"({"version":"0.1.100","notes":"n","url":"u","signature":"s"})"}, true,
       R"({"version":"0.1.100","notes":"n"})"},
      {"missing platform", {200, R"({"version":"0.1.37","platforms":{"darwin-x86_64":{"url":"u","signature":"s"}}})"},
       false, "the update manifest offers nothing for linux-x86_64"},
      {"missing version", {200, R"({"notes":"n","url":"u","signature":"s"})"}, false,
       "the update manifest has no version"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server_.set("/updates/tavro-books.json", row.manifest);
    Outcome out = call(shell_, "check_update");
    ASSERT_TRUE(out.answered);
    EXPECT_EQ(out.ok, row.ok);
    EXPECT_EQ(out.text, row.reply);
  }
  // A manifest cut off after "version": is not valid JSON, and only the start of the parser's
  // message is fixed.
  server_.set("/updates/tavro-books.json", {200, "{\"version\":"});
  Outcome malformed = call(shell_, "check_update");
  EXPECT_FALSE(malformed.ok);
  EXPECT_TRUE(malformed.text.starts_with("the update manifest is not valid JSON: ")) << malformed.text;
  // check_update fetches only the manifest, so every request must ask for application/json.
  for (const auto& request : server_.requests()) EXPECT_EQ(request.accept, "application/json");
}

TEST_F(UpdateCommands, NothingNewerMeansNoUpdateRightNow) {
  std::string sig = fixtures::minisign_sign(ours_, package_file(), false);
  for (HttpAnswer manifest_answer : {HttpAnswer{204, ""}, HttpAnswer{200, manifest("0.1.36", sig)},
                                     HttpAnswer{200, manifest("0.1.35", sig)}}) {
    SCOPED_TRACE(manifest_answer.status);
    server_.set("/updates/tavro-books.json", manifest_answer);
    server_.set("/pkg", {200, package_});
    Outcome out = call(shell_, "install_update");
    ASSERT_TRUE(out.answered);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.text, kNoUpdate);
  }
  expect_untouched();
  // With nothing newer, install_update stops before the package is ever requested.
  for (const auto& request : server_.requests()) EXPECT_NE(request.path, "/pkg");
}

TEST_F(UpdateCommands, AGoodPackageInEitherFormIsInstalledAndRestarts) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy Ed" : "prehashed ED");
    FakeShell shell;
    // A fresh FakeShell and config for each form, because the previous install never answered and
    // still counts as restarting.
    use_config(config());  // a fresh install slot: the last install is still "restarting"
    // The earlier form replaced the target, so it is reset before the next install.
    fixtures::write_file(target_, std::string_view("old program"));
    offer("0.1.37", fixtures::minisign_sign(ours_, package_file(), legacy), {200, package_});
    Outcome out = call(shell, "install_update");
    EXPECT_FALSE(out.answered) << out.text;
    ASSERT_EQ(out.restarts.size(), 1u);
    EXPECT_EQ(out.restarts[0], target_);
    EXPECT_EQ(fixtures::read_text(target_), package_);
    // The installed program is left with mode 0755.
    EXPECT_EQ((fs::status(target_).permissions() & fs::perms::all), static_cast<fs::perms>(0755));
  }
  bool saw_json = false, saw_package = false;
  for (const auto& request : server_.requests()) {
    // The last request for each path decides, and the package must be fetched as
    // application/octet-stream.
    if (request.path == "/updates/tavro-books.json") saw_json = request.accept == "application/json";
    if (request.path == "/pkg") saw_package = request.accept == "application/octet-stream";
  }
  EXPECT_TRUE(saw_json);
  EXPECT_TRUE(saw_package);
}

TEST_F(UpdateCommands, PackagesThatDoNotVerifyAreRefused) {
  std::string good = fixtures::minisign_sign(ours_, package_file(), false);
  std::string flipped = package_;
  // Flipping bit 0x20 of the middle byte changes the package but not the signature.
  flipped[flipped.size() / 2] ^= 0x20;
  std::string broken_global = fixtures::base64_decode(good);
  std::size_t comment = broken_global.find("\ntrusted comment: ");
  ASSERT_NE(comment, std::string::npos);
  // The offset 18 is the length of "\ntrusted comment: ". Inserting "not " at that offset alters
  // the trusted comment while its global signature stays as it was.
  broken_global.insert(comment + 18, "not ");
  struct Row {
    const char* name;
    std::string signature;
    std::string served;
    std::string error_start;
  };
  // Only message starts are compared, because the wrong-key and missing-signature texts go on with
  // a key id or a platform name.
  const Row rows[] = {
      {"one flipped byte", good, flipped, "the update's signature does not match the package"},
      {"another key's signature", fixtures::minisign_sign(theirs_, package_file(), true), package_,
       "the update was signed with another key (key id "},
      {"a broken global signature", fixtures::base64_encode(broken_global), package_,
       "the update signature's trusted comment does not verify"},
      {"no signature", "", package_, "the update manifest has no \"signature\" for linux-"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    offer("0.1.37", row.signature, {200, row.served});
    Outcome out = call(shell_, "install_update");
    ASSERT_TRUE(out.answered);
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.text.starts_with(row.error_start)) << out.text;
    expect_untouched();
  }
}

TEST_F(UpdateCommands, RefusedOrOversizedDownloadsAreRejected) {
  std::string sig = fixtures::minisign_sign(ours_, package_file(), false);
  struct Row {
    const char* name;
    HttpAnswer package;
    std::string error;
  };
  // The declared Content-Length is (256 << 20) + 1 = 268,435,457 while the body is one byte, so
  // the refusal rests on the header alone.
  const Row rows[] = {
      {"package 404", {404, "gone"}, "Download request failed with status: 404"},
      {"package declared above 256 MiB", {200, "x", {{"Content-Length", std::to_string((256 << 20) + 1)}}},
       "the update package is larger than 256 MiB"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    offer("0.1.37", sig, row.package);
    Outcome out = call(shell_, "install_update");
    ASSERT_TRUE(out.answered);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.text, row.error);
    expect_untouched();
  }
  // A manifest of 1 MiB plus 10 spaces is refused by both commands with the same text.
  server_.set("/updates/tavro-books.json", {200, std::string((1 << 20) + 10, ' ')});
  for (std::string_view command : {"check_update", "install_update"}) {
    Outcome out = call(shell_, command);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.text, "the update manifest is larger than 1 MiB") << command;
  }
  expect_untouched();
}

TEST_F(UpdateCommands, AClosedPortRejectsBoth) {
  updater::UpdaterConfig c = config();
  // The endpoint names a loopback port where nothing listens, so both commands fail to connect.
  c.endpoint = "http://127.0.0.1:" + std::to_string(fixtures::closed_loopback_port()) + "/tavro-books.json";
  use_config(c);
  for (std::string_view command : {"check_update", "install_update"}) {
    SCOPED_TRACE(command);
    Outcome out = call(shell_, command);
    ASSERT_TRUE(out.answered);
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.text.starts_with("the update server could not be reached (")) << out.text;
  }
  expect_untouched();
}

// A program that came with the system's packages is refused by both
// commands with the same text before any request, so the page never offers
// an update that UPDATE NOW would refuse, whatever its update settings hold;
// one whose folder cannot be written is still offered the update and
// refused only when it installs.
TEST_F(UpdateCommands, AProgramFromTheSystemsPackagesIsOfferedNothing) {
  offer("0.1.37", fixtures::minisign_sign(ours_, package_file(), false), {200, package_});
  const std::string offered = R"({"version":"0.1.37","notes":""})";
  const std::string refusal = updater::system_package_refusal();
  struct Row {
    const char* name;
    fs::path executable;
    std::string public_key;  // empty: the right one
    std::string check_reply;
    std::string install_error_start;
    std::size_t requests;  // both calls together
  };
  const Row rows[] = {
      {"under /usr/bin", "/usr/bin/tavro-books", "", refusal, refusal, 0},
      {"under /usr/lib", "/usr/lib/tavro-books/tavro-books", "", refusal, refusal, 0},
      {"under /usr/bin, with a malformed update key", "/usr/bin/tavro-books", "bm90IGEga2V5", refusal, refusal, 0},
      {"folder missing", dir_.path() / "gone" / "tavro-books", "", offered,
       "The update can't be installed: the program's folder " + (dir_.path() / "gone").string(), 1},
  };
  // before holds the request count after the previous row, so each row's share of both calls is
  // checked apart.
  std::size_t before = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    updater::UpdaterConfig c = config();
    c.executable = row.executable;
    // An empty public_key keeps the right key. The malformed-key row shows the system-package
    // refusal comes first.
    if (!row.public_key.empty()) c.public_key = row.public_key;
    use_config(c);
    Outcome checked = call(shell_, "check_update");
    ASSERT_TRUE(checked.answered);
    EXPECT_EQ(checked.ok, row.check_reply == offered);
    EXPECT_EQ(checked.text, row.check_reply);
    Outcome installed = call(shell_, "install_update");
    ASSERT_TRUE(installed.answered);
    EXPECT_FALSE(installed.ok);
    EXPECT_TRUE(installed.text.starts_with(row.install_error_start)) << installed.text;
    EXPECT_EQ(server_.requests().size() - before, row.requests);
    before = server_.requests().size();
  }
  expect_untouched();
}

TEST_F(UpdateCommands, ASecondInstallWhileOneRunsIsRefused) {
  HttpAnswer held{200, package_};
  // A held answer keeps /pkg waiting until server_.release(), so the first install is still
  // running during the next calls.
  held.held = true;
  offer("0.1.37", fixtures::minisign_sign(ours_, package_file(), false), held);
  Pending first = start(shell_, "install_update");
  ASSERT_TRUE(server_.wait_for_requests("/pkg", 1));

  Outcome second = call(shell_, "install_update");
  ASSERT_TRUE(second.answered);
  EXPECT_FALSE(second.ok);
  // The second install is refused with kInstallRunning while the first one still holds the
  // download.
  EXPECT_EQ(second.text, kInstallRunning);
  // A check beside the install is not affected.
  Outcome check = call(shell_, "check_update");
  EXPECT_EQ(check.text, R"({"version":"0.1.37","notes":""})");

  server_.release();
  Outcome done = finish(shell_, first);
  // Released, the first install restarts without answering. The package is fetched only once,
  // which shows the refused install never downloaded.
  EXPECT_FALSE(done.answered) << done.text;
  EXPECT_EQ(done.restarts.size(), 1u);
  EXPECT_EQ(fixtures::read_text(target_), package_);
  std::size_t package_requests = 0;
  for (const auto& request : server_.requests()) package_requests += request.path == "/pkg";
  EXPECT_EQ(package_requests, 1u);
}

TEST_F(UpdateCommands, AFailedInstallLetsTheNextOneRun) {
  std::string sig = fixtures::minisign_sign(ours_, package_file(), false);
  offer("0.1.37", sig, {404, ""});
  // A failed install must free the slot, or the next install would be refused with
  // kInstallRunning.
  EXPECT_EQ(call(shell_, "install_update").text, "Download request failed with status: 404");
  offer("0.1.37", sig, {200, package_});
  Outcome out = call(shell_, "install_update");
  EXPECT_FALSE(out.answered) << out.text;
  EXPECT_EQ(out.restarts.size(), 1u);
}

// ---- the order of steps and the texts, with a fake updater ----

struct FakeUpdater : updater::Updater {
  // The script is shared, so its calls stay readable after the dispatcher has destroyed the
  // updater.
  struct Script {
    std::optional<std::string> check_error;
    std::optional<updater::UpdateOffer> offer;
    std::optional<std::string> install_error;
    std::vector<std::string> calls;
  };
  explicit FakeUpdater(std::shared_ptr<Script> s) : script(std::move(s)) {}
  tavro::Result<std::optional<updater::UpdateOffer>> check() override {
    script->calls.push_back("check");
    if (script->check_error) return tavro::Error{*script->check_error};
    return script->offer;
  }
  tavro::Result<fs::path> download_and_install(const updater::UpdateOffer& offer) override {
    script->calls.push_back("install " + offer.version);
    if (script->install_error) return tavro::Error{*script->install_error};
    return fs::path("/opt/tavro/tavro-books");
  }
  std::shared_ptr<Script> script;
};

// Where the program lives is asked first, with the real paths' tests; then
// the updater is made and asked.
TEST(UpdateCommandSteps, TextsPassThroughUnchanged) {
  fixtures::TempFolder dir;
  const fs::path replaceable = dir.path() / "tavro-books";
  const fs::path unwritable = dir.path() / "gone" / "tavro-books";
  const fs::path packaged = "/usr/bin/tavro-books";
  // The expected texts are taken from the real path checks, so these rows compare exactly what
  // those checks return.
  const std::string cannot_replace = updater::can_install(unwritable).message();
  const std::string refusal = updater::system_package_refusal();
  struct Row {
    const char* name;
    fs::path program;
    std::optional<std::string> obtain_error;
    FakeUpdater::Script script;
    std::string check_reply;
    std::string install_reply;
    std::vector<std::string> check_calls;
    std::vector<std::string> install_calls;
  };
  // The notes hold a newline, so the reply must show it escaped as \n.
  const updater::UpdateOffer offer{"1.2.3-rc.1", "line one\nline two", "https://u/p", "sig"};
  const std::string offered = R"({"version":"1.2.3-rc.1","notes":"line one\nline two"})";
  // A system-package program is refused before the updater is even made. An unreplaceable one is
  // offered on check, but install is refused before check runs, so its install_calls is empty.
  const Row rows[] = {
      {"updater cannot be set up", replaceable, "the update public key is empty", {},
       "the update public key is empty", "the update public key is empty", {}, {}},
      {"check fails", replaceable, std::nullopt, {"the update server could not be reached (x)", std::nullopt, std::nullopt, {}},
       "the update server could not be reached (x)", "the update server could not be reached (x)", {"check"},
       {"check"}},
      {"nothing offered", replaceable, std::nullopt, {}, "null", kNoUpdate, {"check"}, {"check"}},
      {"install fails", replaceable, std::nullopt, {std::nullopt, offer, "Download request failed with status: 502", {}},
       offered, "Download request failed with status: 502", {"check"}, {"check", "install 1.2.3-rc.1"}},
      {"program cannot be replaced: offered, and the install refused before the check", unwritable, std::nullopt,
       {std::nullopt, offer, std::nullopt, {}}, offered, cannot_replace, {"check"}, {}},
      {"updates come with the system's packages: both refused before the check", packaged, std::nullopt,
       {std::nullopt, offer, std::nullopt, {}}, refusal, refusal, {}, {}},
      {"updates come with the system's packages: refused before the updater's own failure", packaged,
       "the update public key is not a minisign public key", {}, refusal, refusal, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto script = std::make_shared<FakeUpdater::Script>(row.script);
    // row.program is the program path the commands test, in place of the running executable.
    set_updater_maker(
        [&row, script]() -> tavro::Result<std::unique_ptr<updater::Updater>> {
          if (row.obtain_error) return tavro::Error{*row.obtain_error};
          return std::unique_ptr<updater::Updater>(new FakeUpdater(script));
        },
        row.program);
    FakeShell shell;
    Outcome checked = call(shell, "check_update");
    EXPECT_EQ(checked.text, row.check_reply);
    EXPECT_EQ(script->calls, row.check_calls);
    script->calls.clear();
    Outcome installed = call(shell, "install_update");
    ASSERT_TRUE(installed.answered);
    EXPECT_FALSE(installed.ok);
    EXPECT_EQ(installed.text, row.install_reply);
    EXPECT_EQ(script->calls, row.install_calls);
    EXPECT_TRUE(installed.restarts.empty());
  }
  // With no maker left, the commands reply "the updater is not set up".
  set_updater_maker(nullptr);
  FakeShell shell;
  EXPECT_EQ(call(shell, "check_update").text, "the updater is not set up");
}

// ---- where the settings come from ----

TEST(UpdaterSettings, TheBuiltInSettingsReachNoServer) {
  ::unsetenv(kEndpointEnv);
  // The built-in settings point at a .invalid host. With the endpoint variable unset, both
  // commands refuse with a text naming that host.
  use_updater_settings(build_context(embedded_web_files()).updater, kVersion, false);
  FakeShell shell;
  for (std::string_view command : {"check_update", "install_update"}) {
    SCOPED_TRACE(command);
    Outcome out = call(shell, command);
    ASSERT_TRUE(out.answered);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.text, "This build has no update server (updates.tavro.invalid)");
  }
  set_updater_maker(nullptr);
}

TEST(UpdaterSettings, EnvironmentCountsOnlyInAutomationMode) {
  shell::UpdaterSettings built_in;
  built_in.endpoints = {"https://updates.tavro.invalid/updates/tavro-books.json"};
  built_in.public_key = "BUILT-IN-KEY";
  struct Row {
    const char* name;
    const char* endpoint_env;
    const char* key_env;
    bool automation;
    std::string endpoint;
    std::string key;
    bool loopback_http;
  };
  const Row rows[] = {
      {"normal run ignores the variables", "http://127.0.0.1:9/m.json", "TEST-KEY", false, built_in.endpoints[0],
       "BUILT-IN-KEY", false},
      {"automation takes them", "http://127.0.0.1:9/m.json", "TEST-KEY", true, "http://127.0.0.1:9/m.json",
       "TEST-KEY", true},
      {"automation without them", nullptr, nullptr, true, built_in.endpoints[0], "BUILT-IN-KEY", true},
      {"empty variables are not settings", "", "", true, built_in.endpoints[0], "BUILT-IN-KEY", true},
  };
  // The variables count only in automation mode, where loopback HTTP is also allowed. An empty
  // variable counts as unset, so the built-in endpoint and key stay in place.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.endpoint_env) ::setenv(kEndpointEnv, row.endpoint_env, 1); else ::unsetenv(kEndpointEnv);
    if (row.key_env) ::setenv(kPublicKeyEnv, row.key_env, 1); else ::unsetenv(kPublicKeyEnv);
    // The version and executable always pass straight through, whatever mode applies.
    updater::UpdaterConfig c = updater_config(built_in, "0.1.36", row.automation, "/opt/tavro/tavro-books");
    EXPECT_EQ(c.endpoint, row.endpoint);
    EXPECT_EQ(c.public_key, row.key);
    EXPECT_EQ(c.allow_loopback_http, row.loopback_http);
    EXPECT_EQ(c.running_version, "0.1.36");
    EXPECT_EQ(c.executable, "/opt/tavro/tavro-books");
  }
  ::unsetenv(kEndpointEnv);
  ::unsetenv(kPublicKeyEnv);
}

}  // namespace
}  // namespace tavro::app
