#include "pcclient/download_control.h"

#include <filesystem>
#include <optional>
#include <source_location>

#include "guard/panic.h"
#include "pcclient/download_queue.h"
#include "pcclient/download_worker.h"
#include "pcclient/pc_client.h"
#include "pcclient/removal_marks.h"

namespace tavro::pcclient {
namespace fs = std::filesystem;
namespace {

// Starts the download thread unless it runs. A thread that cannot be
// started leaves the flag clear; the queue waits for the next try.
void start_download_worker(PcClient& client) {
  client.downloads().start_worker(
      [&client] { return client.start_thread("pc-download", [&client] { download_worker(client); }); });
}

// The folder moved out of the downloads, then deleted.
Status remove_book_folder(PcClient& client, const std::string& id) {
  Result<std::optional<fs::path>> moved = client.downloads().take_folder_away(id);
  if (!moved) return moved.status();
  // Out of the library now, whatever the delete does.
  client.bump_pc_rev();
  return *moved ? delete_moved_folder(**moved, client.config().on_removal_step) : Status::Ok();
}

}  // namespace

Status request_download(PcClient* client, const std::string& id) {
  if (!client || !client->joined()) return Status::Fail(kJoinFirst);
  if (!client->downloads().request(id).empty()) return Status::Fail(queue_full_text());
  start_download_worker(*client);
  return Status::Ok();
}

void resume_downloads(PcClient* client) {
  if (!client || !client->joined() || client->downloads().ids().empty()) return;
  start_download_worker(*client);
}

Status finish_remove_download(PcClient& client, const std::string& id) {
  DownloadQueue& queue = client.downloads();
  // The thread obeys the stop before each step that writes in the book's
  // folder; what it waits for now (the list, the cover, a file's next
  // chunk) ends by that request's own deadline. Only once it has let go of
  // the book does the folder go, so nothing of it comes back.
  queue.wait_until_let_go(id);
  Status removed = Status::Fail(kRemovalFailed);
  // The one place where a removal that throws becomes its failure, which
  // every caller of it gets alike.
  try {
    removed = remove_book_folder(client, id);
  } catch (...) {
    guard::report_current_exception(std::source_location::current());
  }
  queue.end_removal(id, removed);
  // The book asked for again while its folder went waited in the queue.
  resume_downloads(&client);
  return removed;
}

}  // namespace tavro::pcclient
