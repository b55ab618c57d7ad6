// The real updater against a loopback server of the test's own: the check,
// the fetch of the package, the caps, redirects, the https rule and time-outs.

#include <gtest/gtest.h>

#include <chrono>

#include "fixtures/loopback_http.h"
#include "fixtures/minisign_tool.h"
#include "fixtures/temp_folder.h"
#include "updater/executable_install.h"
#include "updater/curl_fetch.h"
#include "updater/updater.h"

namespace tavro::updater {
namespace {

namespace fs = std::filesystem;
using Answer = fixtures::LoopbackHttp::Answer;

// Each test has a fake installed program "old program" in a temporary bin folder, a 20000-byte
// package signed by the minisign tool, and a loopback server whose routes each test sets.
class Updating : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fixtures::have_minisign()) GTEST_SKIP() << "minisign is not installed";
    keys_ = fixtures::make_minisign_keys(dir_.path(), "update");
    target_ = dir_.path() / "bin" / "tavro-books";
    fixtures::write_file(target_, std::string_view("old program"));
    package_ = std::string(20000, 'p');
    fixtures::write_file(dir_.path() / "package", package_);
    // The signature covers exactly the bytes that tests later serve at /pkg, so a download of
    // package_ verifies against keys_.
    signature_ = fixtures::minisign_sign(keys_, dir_.path() / "package", false);
  }

  // The endpoint is plain http on the loopback server, which is why allow_loopback_http is set;
  // running version 0.1.36 makes 0.1.37 an offer.
  UpdaterConfig config() const {
    UpdaterConfig c;
    c.endpoint = server_.url("/updates/tavro-books.json");
    c.public_key = keys_.public_key;
    c.running_version = "0.1.36";
    c.executable = target_;
    c.allow_loopback_http = true;
    return c;
  }

  // On failure the error is recorded and nullptr returned; callers use the result directly.
  std::unique_ptr<Updater> updater(const UpdaterConfig& c) {
    auto made = make_updater(c);
    EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
    return made.ok() ? std::move(*made) : nullptr;
  }

  // Serves a top-level-form manifest naming the version, the package url on the same server and
  // the real signature; the values are spliced into the JSON as they are, without escaping.
  void offer(std::string_view version, std::string_view package_path = "/pkg") {
    server_.set("/updates/tavro-books.json",
                {200, R"({"version":")" + std::string(version) + R"(","url":")" + server_.url(package_path) +
                          R"(","signature":")" + signature_ + R"("})"});
  }

  fixtures::TempFolder dir_;
  fixtures::LoopbackHttp server_;
  fixtures::MinisignKeyPair keys_;
  fs::path target_;
  std::string package_;
  std::string signature_;
};

// Runs the whole path, check then download_and_install: the returned path is the program file, its
// bytes become the package's, and the server sees exactly the manifest and the package requests,
// each with its own Accept header.
TEST_F(Updating, CheckAndInstallSendTheirAcceptHeaders) {
  offer("0.1.37");
  server_.set("/pkg", {200, package_});
  auto u = updater(config());
  auto checked = u->check();
  ASSERT_TRUE(checked.ok()) << checked.error().message;
  ASSERT_TRUE(checked->has_value());
  auto installed = u->download_and_install(**checked);
  ASSERT_TRUE(installed.ok()) << installed.error().message;
  EXPECT_EQ(*installed, target_);
  EXPECT_EQ(fixtures::read_text(target_), package_);
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/updates/tavro-books.json");
  EXPECT_EQ(requests[0].accept, "application/json");
  EXPECT_EQ(requests[1].path, "/pkg");
  EXPECT_EQ(requests[1].accept, "application/octet-stream");
}

// 204 and an older or equal version give no offer; other statuses give their code in the message;
// the manifest cap is 1 MiB (1048576 bytes), refused by a body one byte longer or by a
// Content-Length header alone over a two-byte body.
TEST_F(Updating, CheckAnswers) {
  struct Row {
    const char* name;
    Answer answer;
    bool ok;
    bool offered;
    std::string error;
  };
  const Row rows[] = {
      {"204 offers nothing", {204, ""}, true, false, ""},
      {"same version", {200, R"({"version":"0.1.36","url":"u","signature":"s"})"}, true, false, ""},
      {"newer version", {200, R"({"version":"0.1.37","url":"u","signature":"s"})"}, true, true, ""},
      {"server error", {500, "oops"}, false, false, "Update check failed with status: 500"},
      {"no manifest there", {404, ""}, false, false, "Update check failed with status: 404"},
      {"manifest of 1 MiB and one byte", {200, std::string((1 << 20) + 1, ' ')}, false, false,
       "the update manifest is larger than 1 MiB"},
      {"manifest declared larger than 1 MiB",
       {200, "{}", {{"Content-Length", std::to_string((1 << 20) + 1)}}},
       false,
       false,
       "the update manifest is larger than 1 MiB"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    server_.set("/updates/tavro-books.json", row.answer);
    auto checked = updater(config())->check();
    ASSERT_EQ(checked.ok(), row.ok) << (checked.ok() ? "" : checked.error().message);
    if (!row.ok) {
      EXPECT_EQ(checked.error().message, row.error);
    } else {
      EXPECT_EQ(checked->has_value(), row.offered);
    }
  }
}

// The package cap is 65536 bytes; every refusal, by status, by body length or by Content-Length
// alone, must leave the program's bytes and its folder as they were.
TEST_F(Updating, RefusedDownloadsLeaveTheProgramAlone) {
  UpdaterConfig small = config();
  small.max_package_bytes = 1 << 16;
  struct Row {
    const char* name;
    Answer answer;
    std::string error;
  };
  const Row rows[] = {
      {"package refused", {403, ""}, "Download request failed with status: 403"},
      {"package one byte over the cap", {200, std::string((1 << 16) + 1, 'p')},
       "the update package is larger than 65536 bytes"},
      {"package declared over the cap", {200, "p", {{"Content-Length", "1000000000"}}},
       "the update package is larger than 65536 bytes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    offer("0.1.37");
    server_.set("/pkg", row.answer);
    auto u = updater(small);
    auto checked = u->check();
    ASSERT_TRUE(checked.ok() && checked->has_value());
    auto installed = u->download_and_install(**checked);
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error().message, row.error);
    EXPECT_EQ(fixtures::read_text(target_), "old program");
    // The bin folder must hold one entry, the program itself, so nothing partly downloaded is left
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(target_.parent_path()), fs::directory_iterator()), 1);
  }
}

// can_install refuses each executable, and download_and_install must return the very same message;
// no row may reach the server at all.
TEST_F(Updating, AProgramThatCannotBeReplacedIsRefusedBeforeAnyFetch) {
  offer("0.1.37");
  server_.set("/pkg", {200, package_});
  struct Row {
    const char* name;
    fs::path executable;
    std::string error_start;
  };
  const Row rows[] = {
      {"from the system's packages", "/usr/bin/tavro-books", system_package_refusal()},
      {"own file unknown", "", "the program's own file is not known"},
      {"folder missing", dir_.path() / "gone" / "tavro-books", "The update can't be installed: the program's folder"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UpdaterConfig c = config();
    c.executable = row.executable;
    auto u = updater(c);
    tavro::Status installable = can_install(c.executable);
    ASSERT_FALSE(installable.ok());
    EXPECT_TRUE(installable.message().starts_with(row.error_start)) << installable.message();
    // The offer is built by hand, so no check request is made and any request seen would come from
    // the install step.
    auto installed = u->download_and_install(UpdateOffer{"0.1.37", "", server_.url("/pkg"), signature_});
    ASSERT_FALSE(installed.ok());
    EXPECT_EQ(installed.error().message, installable.message());
  }
  EXPECT_TRUE(server_.requests().empty());
  // The fixture's own program, in a folder the test can write, is installable.
  EXPECT_TRUE(can_install(config().executable).ok());
}

// Only a program from the system's packages is offered nothing: one whose
// folder cannot be written today may still be updated by its owner.
TEST_F(Updating, OnlyAProgramFromTheSystemsPackagesIsOfferedNothing) {
  struct Row {
    const char* name;
    fs::path executable;
    bool offered;
  };
  // /usr/bin and /usr/lib count as the system's packages and get no offer, while /usr/local/bin, a
  // missing folder and an unknown file are still offered.
  const Row rows[] = {
      {"under /usr/bin", "/usr/bin/tavro-books", false},
      {"under /usr/lib", "/usr/lib/tavro-books/tavro-books", false},
      {"under /usr/local/bin", "/usr/local/bin/tavro-books", true},
      {"folder missing", dir_.path() / "gone" / "tavro-books", true},
      {"own file unknown", "", true},
      {"beside the test", target_, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    tavro::Status offer = can_offer(row.executable);
    EXPECT_EQ(offer.ok(), row.offered);
    if (!row.offered) {
      EXPECT_EQ(offer.message(), system_package_refusal());
    }
  }
  // Deciding whether to offer makes no request to the update server.
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(Updating, AClosedPortIsAnErrorText) {
  UpdaterConfig c = config();
  // A port with no listener makes the check fail with a message whose start is fixed and whose
  // rest is not.
  c.endpoint = "http://127.0.0.1:" + std::to_string(fixtures::closed_loopback_port()) + "/tavro-books.json";
  auto checked = updater(c)->check();
  ASSERT_FALSE(checked.ok());
  EXPECT_TRUE(checked.error().message.starts_with("the update server could not be reached (")) << checked.error().message;
}

// /hop0 to /hop6 each redirect to the next and /hop7 answers, so starting at /hop2 takes five
// redirects and passes while /hop1 takes six and is refused; the limit is five.
TEST_F(Updating, RedirectsAreFollowedALimitedNumberOfTimes) {
  for (int i = 0; i < 7; ++i) {
    server_.set("/hop" + std::to_string(i), {302, "", {{"Location", "/hop" + std::to_string(i + 1)}}});
  }
  server_.set("/hop7", {200, R"({"version":"0.1.37","url":"u","signature":"s"})"});
  // A redirect to plain http on a host that is not loopback is refused by the https rule even with
  // loopback http allowed.
  server_.set("/away", {302, "", {{"Location", "http://updates.example/tavro-books.json"}}});
  // A redirect to an updates.tavro.invalid host gives the "no update server" message.
  server_.set("/placeholder", {302, "", {{"Location", "https://updates.tavro.invalid/tavro-books.json"}}});
  struct Row {
    const char* start;
    bool ok;
    std::string error;
  };
  const Row rows[] = {
      {"/hop2", true, ""},  // five redirects
      {"/hop1", false, "the update server redirected too many times"},
      {"/away", false, "updates are only fetched over https, not from \"http://updates.example/tavro-books.json\""},
      {"/placeholder", false, "This build has no update server (updates.tavro.invalid)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.start);
    UpdaterConfig c = config();
    c.endpoint = server_.url(row.start);
    auto checked = updater(c)->check();
    ASSERT_EQ(checked.ok(), row.ok) << (checked.ok() ? "" : checked.error().message);
    if (!row.ok) {
      EXPECT_EQ(checked.error().message, row.error);
    }
  }
}

// The second argument allows plain http to loopback: only the IP literals 127.x.x.x and [::1]
// qualify, the scheme case does not matter, and localhost, look-alike hosts, other schemes and
// .invalid hosts in any case are refused either way.
TEST(UpdateAddress, HttpsOnlyExceptLoopbackWhenAllowed) {
  struct Row {
    const char* url;
    bool with_loopback;
    bool without;
  };
  const Row rows[] = {
      {"https://updates.tavro.example/updates/tavro-books.json", true, true},
      {"https://updates.tavro.invalid/updates/tavro-books.json", false, false},
      {"https://UPDATES.INVALID/x", false, false},
      {"https://127.0.0.1:8443/x", true, true},
      {"http://127.0.0.1:8080/x", true, false},
      {"http://127.4.5.6/x", true, false},
      {"http://[::1]:8080/x", true, false},
      {"HTTP://127.0.0.1/x", true, false},
      {"http://localhost/x", false, false},
      {"http://127.0.0.1.example.invalid/x", false, false},
      {"http://10.0.0.1/x", false, false},
      {"http://updates.tavro.invalid/x", false, false},
      {"ftp://127.0.0.1/x", false, false},
      {"file:///etc/passwd", false, false},
      {"not an address", false, false},
      {"", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(check_update_address(row.url, true).ok(), row.with_loopback);
    EXPECT_EQ(check_update_address(row.url, false).ok(), row.without);
  }
}

// With the setting off, the plain http loopback endpoint is refused before any request is sent.
TEST_F(Updating, PlainHttpToLoopbackNeedsItsSetting) {
  UpdaterConfig c = config();
  c.allow_loopback_http = false;
  offer("0.1.37");
  auto checked = updater(c)->check();
  ASSERT_FALSE(checked.ok());
  EXPECT_TRUE(checked.error().message.starts_with("updates are only fetched over https")) << checked.error().message;
  EXPECT_TRUE(server_.requests().empty());
}

// With low_speed_time at one second, a server that never finishes its answer must give the
// unreachable message well within 20 seconds.
TEST_F(Updating, AStalledServerIsGivenUp) {
  UpdaterConfig c = config();
  c.low_speed_time = std::chrono::seconds(1);
  server_.set("/updates/tavro-books.json", {200, "{\"version\":\"0.1.37\"}", {}, false, true});
  auto started = std::chrono::steady_clock::now();
  auto checked = updater(c)->check();
  ASSERT_FALSE(checked.ok());
  EXPECT_TRUE(checked.error().message.starts_with("the update server could not be reached (")) << checked.error().message;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

// Settings that can never work are refused by make_updater, so no updater exists with an empty
// endpoint, an empty key or an unparsable running version.
TEST_F(Updating, SettingsThatCannotWorkFailWhenTheUpdaterIsMade) {
  struct Row {
    const char* name;
    UpdaterConfig config;
    std::string error;
  };
  UpdaterConfig no_endpoint = config();
  no_endpoint.endpoint.clear();
  UpdaterConfig no_key = config();
  no_key.public_key.clear();
  UpdaterConfig bad_version = config();
  bad_version.running_version = "0.1";
  const Row rows[] = {
      {"no endpoint", no_endpoint, "no update endpoint is configured"},
      {"empty key", no_key, "the update public key is empty"},
      {"bad running version", bad_version, "the running version \"0.1\" is not a semantic version"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto made = make_updater(row.config);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().message, row.error);
  }
}

TEST(Endpoint, PlaceholdersAreFilled) {
  // target becomes "linux", arch becomes platform_key() past its first six characters ("linux-"
  // here), current_version the given version and bundle_type "bin"; a url without placeholders
  // comes back unchanged.
  EXPECT_EQ(fill_endpoint("https://u/{{target}}/{{arch}}/{{current_version}}/{{bundle_type}}.json", "0.1.36"),
            "https://u/linux/" + std::string(platform_key().substr(6)) + "/0.1.36/bin.json");
  EXPECT_EQ(fill_endpoint("https://u/updates/tavro-books.json", "0.1.36"), "https://u/updates/tavro-books.json");
}

}  // namespace
}  // namespace tavro::updater
