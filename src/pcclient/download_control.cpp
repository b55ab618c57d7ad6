#include "pcclient/download_control.h"

#include <filesystem>
#include <system_error>

#include "pcclient/download_queue.h"
#include "pcclient/download_worker.h"
#include "pcclient/io_error.h"
#include "pcclient/pc_client.h"

namespace tavro::pcclient {
namespace fs = std::filesystem;
namespace {

// Starts the download thread unless it runs. A thread that cannot be
// started leaves the flag clear; the queue waits for the next try.
void start_download_worker(PcClient& client) {
  client.downloads().start_worker(
      [&client] { return client.start_thread("pc-download", [&client] { download_worker(client); }); });
}

}  // namespace

Status request_download(PcClient* client, const std::string& id) {
  if (!client || !client->joined()) return Status::Fail(kJoinFirst);
  if (!client->downloads().add({id}).empty()) return Status::Fail(queue_full_text());
  start_download_worker(*client);
  return Status::Ok();
}

void resume_downloads(PcClient* client) {
  if (!client || !client->joined() || client->downloads().ids().empty()) return;
  start_download_worker(*client);
}

Status remove_download(PcClient& client, const std::string& id) {
  // The thread obeys the stop before each step that writes in the book's
  // folder; what it waits for now (the list, the cover, a file's next
  // chunk) ends by that request's own deadline. Only once it has let go of
  // the book is the folder deleted, so nothing of it comes back.
  return client.downloads().remove(id, [&client, &id] {
    const fs::path folder = client.book_folder(id);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(folder, ec);
    if (!ec && fs::is_directory(status)) {
      fs::remove_all(folder, ec);
      if (ec) return Status::Fail(io_error_text(ec.value()));
    }
    client.bump_pc_rev();
    return Status::Ok();
  });
}

}  // namespace tavro::pcclient
