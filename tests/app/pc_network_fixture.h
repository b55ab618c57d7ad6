#pragma once
// NetworkFixture: a LibraryFixture with a PC client of its own that probes
// one fake PC on loopback, and what the tests of the PC commands through
// the dispatcher share: patient time-outs, a shell whose tasks go to the
// program's worker pool, and calls dispatched without waiting.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fixtures/answer.h"
#include "fixtures/fake_pc.h"
#include "library_fixture.h"
#include "pcclient/pc_client.h"
#include "pcclient/process_client.h"
#include "shell/task_pool.h"

namespace tavro::app::testing {

struct NetworkFixture : LibraryFixture {
  // `data_name`: the data folder's name, as LibraryFixture takes it.
  explicit NetworkFixture(const fixtures::FakePc& pc, std::function<void(pcclient::ClientConfig&)> adjust = {},
                          std::string data_name = "data")
      : LibraryFixture(std::move(data_name)) {
    using namespace std::chrono_literals;
    pcclient::ClientConfig config;
    config.data_folder = data();
    config.discovery_targets = {{pc.ip(), pc.udp_port()}};
    config.timeouts.discovery_collect = 300ms;
    config.timeouts.discovery_receive = 20ms;
    // Generous, so a busy sanitizer run still reads every answer; no case
    // here waits for a read to run out.
    config.timeouts.request_read = config.timeouts.join_read = config.timeouts.cover_read = 5s;
    config.host_name = [] { return std::optional<std::string>("box"); };
    config.timeouts.file_read = 5s;
    if (adjust) adjust(config);
    client = pcclient::open_client(config);
    config_ = std::move(config);
  }
  // The client stopped, and started again over the same folder.
  void restart() {
    client->stop();
    client = pcclient::open_client(config_);
  }
  Result pc_call(std::string_view name, std::string_view args = "{}") {
    CommandEnv e = env();
    e.pc = client;
    return call_with(e, name, args);
  }
  std::shared_ptr<pcclient::PcClient> client;

 private:
  pcclient::ClientConfig config_;
};

// Requests and transfers wait long for the fake PC, so a slow machine fails
// none of them.
inline void patient(pcclient::ClientConfig& c) {
  c.timeouts.request_read = c.timeouts.file_read = c.timeouts.cover_read = std::chrono::seconds(20);
}

inline std::string answer_text(const Result& r) { return (r.ok ? "ok: " : "error: ") + r.text; }

// Tasks go to the program's own worker pool, as in the player.
class PoolShell : public FakeShell {
 protected:
  void spawn_impl(std::function<void()> task) override { shell::worker_pool().post(std::move(task)); }
};

// The answer of a call dispatched now, not waited for.
inline std::shared_ptr<fixtures::Answer> dispatch(const CommandEnv& e, std::string_view name,
                                                  std::string_view args) {
  auto answer = std::make_shared<fixtures::Answer>();
  EXPECT_TRUE(dispatch_command(e, name, args, shell::Reply(std::make_unique<fixtures::AnswerSink>(answer)))) << name;
  return answer;
}

// "ok: <text>" or "error: <text>" once the answer has come.
inline std::string answer_text(fixtures::Answer& answer) {
  if (!answer.wait()) return "no answer";
  std::lock_guard lock(answer.mutex);
  return (answer.ok ? "ok: " : "error: ") + answer.text;
}

}  // namespace tavro::app::testing
