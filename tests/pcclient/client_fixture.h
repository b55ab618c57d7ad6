#pragma once
// ClientFixture: a PC client of a test's own over a fresh temporary data
// folder, configured so that nothing leaves the machine, with the files of
// that folder at hand.

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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

 private:
  fixtures::TempFolder tmp_;
};

}  // namespace tavro::pcclient::testing
