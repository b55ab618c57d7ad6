#include "pcclient/download_control.h"

#include <filesystem>
#include <future>
#include <memory>
#include <system_error>

#include "base/errno_text.h"
#include "pcclient/download_queue.h"
#include "pcclient/download_worker.h"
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

bool begin_remove_download(PcClient& client, const std::string& id, DownloadQueue::RemovalAnswer joined) {
  return client.downloads().begin_removal(id, std::move(joined));
}

Status finish_remove_download(PcClient& client, const std::string& id) {
  // The thread obeys the stop before each step that writes in the book's
  // folder; what it waits for now (the list, the cover, a file's next
  // chunk) ends by that request's own deadline. Only once it has let go of
  // the book is the folder deleted, so nothing of it comes back.
  const auto delete_folder = [&client, &id] {
    const fs::path folder = client.book_folder(id);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(folder, ec);
    if (!ec && fs::is_directory(status)) {
      fs::remove_all(folder, ec);
      if (ec) return Status::Fail(io_error_text(ec.value()));
    }
    client.bump_pc_rev();
    return Status::Ok();
  };
  Status removed = Status::Fail("the removal failed");
  try {
    removed = client.downloads().finish_removal(id, delete_folder);
  } catch (...) {
    resume_downloads(&client);
    throw;
  }
  // The book asked for again while its folder went waited in the queue.
  resume_downloads(&client);
  return removed;
}

Status remove_download(PcClient& client, const std::string& id) {
  auto joined = std::make_shared<std::promise<Status>>();
  std::future<Status> result = joined->get_future();
  if (begin_remove_download(client, id, [joined](const Status& removed) { joined->set_value(removed); })) {
    return finish_remove_download(client, id);
  }
  return result.get();
}

}  // namespace tavro::pcclient
