#include "pcclient/client_config.h"

#include "pcclient/device_name.h"

namespace tavro::pcclient {

Clocks system_clocks() {
  return Clocks{
      [] { return std::chrono::steady_clock::now(); },
      [] {
        return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
      },
  };
}

ClientConfig default_client_config(std::filesystem::path data_folder) {
  ClientConfig config;
  config.data_folder = std::move(data_folder);
  config.host_name = system_host_name;
  return config;
}

}  // namespace tavro::pcclient
