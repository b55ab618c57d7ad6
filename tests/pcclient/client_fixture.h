#pragma once
// ClientFixture: a PC client of a test's own over a fresh temporary data
// folder, configured so that nothing leaves the machine, with the files of
// that folder at hand; and a client joined to a fake PC, whose discovery
// probes only the fake PCs it is given, with short time-outs.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/fake_pc.h"
#include "fixtures/temp_folder.h"
#include "json/writer.h"
#include "pcclient/pc_client.h"

namespace tavro::pcclient::testing {

inline ClientConfig test_config(const std::filesystem::path& data_folder) {
  ClientConfig config;
  config.data_folder = data_folder;
  config.discovery_targets = {{"127.0.0.1", kDiscoveryPort}};
  config.route_lookup = false;
  config.host_name = [] { return std::optional<std::string>("test-host"); };
  return config;
}

inline std::string pc_state_json(const PcClient& client) {
  json::Writer w;
  write_pc_state(w, client.pc_state());
  return w.take();
}

// The permission bits of `file`, or -1 when it cannot be looked at.
inline int mode_of(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

class ClientFixture {
 public:
  const std::filesystem::path& data() const { return tmp_.path(); }
  std::filesystem::path write(const std::filesystem::path& rel, std::string_view bytes) const {
    return tmp_.write(rel, bytes);
  }
  std::optional<std::string> read(const std::filesystem::path& rel) const { return fixtures::read_text(data() / rel); }
  std::shared_ptr<PcClient> open() const { return open_client(test_config(data())); }
  // A client whose config `adjust` changed first.
  template <class Adjust>
  std::shared_ptr<PcClient> open(Adjust adjust) const {
    ClientConfig config = test_config(data());
    adjust(config);
    return open_client(std::move(config));
  }

 private:
  fixtures::TempFolder tmp_;
};

// Short waits for tests: discovery lasts 300 ms (one wave), a stalled
// request fails after 500 ms.
inline void use_short_waits(ClientConfig& config) {
  config.timeouts.connect = std::chrono::milliseconds(1000);
  config.timeouts.join_read = config.timeouts.request_read = config.timeouts.cover_read =
      config.timeouts.file_read = std::chrono::milliseconds(500);
  config.timeouts.discovery_receive = std::chrono::milliseconds(20);
  config.timeouts.discovery_collect = std::chrono::milliseconds(300);
}

inline DiscoveryTarget target_of(const fixtures::FakePc& pc) { return {pc.ip(), pc.udp_port()}; }

inline Parent parent_of(const fixtures::FakePc& pc) { return {pc.ip(), pc.http_port(), pc.name(), pc.token()}; }

// A client over its own folder, joined to `pc`, probing `probed` only.
class JoinedFixture : public ClientFixture {
 public:
  // `frozen`: the monotonic clock moves only when the test moves it (no
  // discovery may run then, since it waits on that clock).
  // `adjust` changes the config last.
  JoinedFixture(const fixtures::FakePc& pc, std::vector<const fixtures::FakePc*> probed = {}, bool frozen = false,
                const std::function<void(ClientConfig&)>& adjust = {})
      : frozen_(frozen) {
    client = open([&](ClientConfig& c) {
      use_short_waits(c);
      c.discovery_targets.clear();
      for (const fixtures::FakePc* p : probed) c.discovery_targets.push_back(target_of(*p));
      c.clocks.monotonic = [this] { return now(); };
      if (adjust) adjust(c);
    });
    client->set_parent(parent_of(pc));
  }

  // The client's monotonic clock: the system's, moved on by the test, so
  // that discovery still runs in real time.
  std::chrono::steady_clock::time_point now() const {
    std::lock_guard lock(clock_mutex_);
    return (frozen_ ? base_ : std::chrono::steady_clock::now()) + offset_;
  }
  void advance(std::chrono::milliseconds by) {
    std::lock_guard lock(clock_mutex_);
    offset_ += by;
  }

 private:
  mutable std::mutex clock_mutex_;
  const bool frozen_;
  const std::chrono::steady_clock::time_point base_ = std::chrono::steady_clock::now();
  std::chrono::milliseconds offset_{0};

 public:
  // Last, so it goes first: its clock reads the members above.
  std::shared_ptr<PcClient> client;
};

}  // namespace tavro::pcclient::testing
