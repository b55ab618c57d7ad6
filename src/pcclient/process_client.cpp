#include "pcclient/process_client.h"

#include "pcclient/download_control.h"

#include <atomic>
#include <mutex>

namespace tavro::pcclient {
namespace {

// Set once, then only read; what it points to is never destroyed.
std::atomic<const std::shared_ptr<PcClient>*> g_client{nullptr};
std::atomic<bool> g_automation{false};

}  // namespace

void use_automation_mode(bool automation) { g_automation.store(automation); }

void init_pcbooks(const std::filesystem::path& data_folder) {
  static std::once_flag once;
  std::call_once(once, [&] {
    auto* kept = new std::shared_ptr<PcClient>(open_client(default_client_config(data_folder, g_automation.load())));
    g_client.store(kept, std::memory_order_release);
    // Books queued at the last run go on as soon as a PC is joined.
    resume_downloads(kept->get());
  });
}

std::shared_ptr<PcClient> running_client() {
  const std::shared_ptr<PcClient>* kept = g_client.load(std::memory_order_acquire);
  return kept ? *kept : nullptr;
}

}  // namespace tavro::pcclient
