#include "pcclient/download_queue.h"

#include <filesystem>
#include <system_error>

#include "pcclient/io_error.h"
#include "pcclient/pc_client.h"

namespace tavro::pcclient {
namespace fs = std::filesystem;

Status request_download(PcClient* client, const std::string& id) {
  if (!client || !client->joined()) return Status::Fail(kJoinFirst);
  client->enqueue_download(id);
  return Status::Ok();
}

void resume_downloads(PcClient* client) {
  if (!client || !client->joined() || client->download_queue().empty()) return;
  client->start_download_worker();
}

std::chrono::milliseconds remove_wait(const PcClient& client) {
  const TimeOuts& t = client.config().timeouts;
  return t.connect + t.file_read + std::chrono::milliseconds(1000);
}

Status remove_download(PcClient& client, const std::string& id) {
  client.cancel_download(id);
  // The thread obeys the stop before its next chunk; a read under way ends
  // within its time-out. Past the wait the folder goes all the same.
  client.wait_until_off(id, remove_wait(client));
  const fs::path folder = client.book_folder(id);
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(folder, ec);
  if (!ec && fs::is_directory(status)) {
    fs::remove_all(folder, ec);
    if (ec) return Status::Fail(io_error_text(ec.value()));
  }
  client.bump_pc_rev();
  return Status::Ok();
}

}  // namespace tavro::pcclient
