// PcClient: the live state of the Books-from-the-PC client and the
// operations over it: the link to the PC (pc.json), the PC's book list, the
// status the page polls, the download queue (pc-queue.json), the cancel
// slot the download obeys, unpairing, and the download folders.
// The program keeps one (see process_client.h); a test makes its own over a
// folder of its own through open_client.
//
// Locks. Each group below has its own lock, held only to read, copy or
// assign; none is held across a file write, and no operation here holds two
// at once:
//   link_mutex_    the link: my_id, the joined PC, auto
//   list_mutex_    the PC's book list
//   status_mutex_  the status record (msg, online, dl..., rev)
//   queue_mutex_   the download queue
//   cancel_mutex_  the cancel slot
// A caller holding the LibraryState lock may call joined() and
// pc_book_list(), which take the link and list locks inside it; nothing here
// takes the LibraryState lock. The savers' locks (one for pc.json, one for
// pc-queue.json, one for pc-books.json with pc-books.rev, whose temporary
// files share a name) are outermost: never taken under a data lock.
//
// Thread rules: every public member may be called from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "pcbooks/pc_book.h"
#include "pcclient/cfg.h"
#include "pcclient/client_config.h"
#include "pcclient/client_threads.h"
#include "pcclient/downloaded_books.h"
#include "pcclient/pc_state.h"
#include "pcclient/serial_saver.h"

namespace tavro::pcclient {

class PcClient {
 public:
  // The state from a link and a book list, everything else at its start
  // value (empty queue and cancel slot, status cleared, rev 0). Reads and
  // writes no file; open_client does the start-up.
  PcClient(ClientConfig config, Cfg link, std::vector<pcbooks::PcBook> books);
  PcClient(const PcClient&) = delete;
  PcClient& operator=(const PcClient&) = delete;
  ~PcClient();

  const ClientConfig& config() const { return config_; }
  const std::filesystem::path& data_folder() const { return config_.data_folder; }

  // The link. A change is written to pc.json (0600) before the call returns;
  // a failed write is dropped and the next change writes the file again.
  Cfg current_cfg() const;
  bool joined() const;
  void set_parent(Parent parent);
  void set_auto(bool on);
  void save_cfg();

  // The status. Neither set_pc_msg, set_online nor mark_offline moves rev.
  PcState pc_state() const;
  void set_pc_msg(std::string msg);
  void set_online(bool online);
  void bump_pc_rev();
  // Marks the PC unreachable and gives `error` back unchanged.
  std::string mark_offline(std::string error);

  // A copy of the PC's last book list, in its order.
  std::vector<pcbooks::PcBook> pc_book_list() const;

  // Appends `id` unless queued already, then saves pc-queue.json either way.
  void enqueue_download(const std::string& id);
  void save_queue();
  // Not empty: the transfer under way is asked to stop.
  std::string cancel_slot() const;

  // Unpairs: no parent, an empty queue, an empty pc-books.rev (the next list
  // fetch asks for the whole list), "*" in the cancel slot, rev + 1.
  // my_id, auto, the book list, msg, online and the downloads stay.
  void forget_pc();

  std::filesystem::path book_folder(std::string_view id) const;
  std::vector<DownloadedBook> list_downloaded() const;
  // This device as the PC lists it.
  std::string device_name() const;

  // Ends the client's threads and waits for them.
  void stop() { threads_.stop(); }

 private:
  const ClientConfig config_;

  mutable std::mutex link_mutex_;
  Cfg link_;  // guarded by link_mutex_

  mutable std::mutex list_mutex_;
  std::vector<pcbooks::PcBook> books_;  // guarded by list_mutex_

  mutable std::mutex status_mutex_;
  PcState status_;  // guarded by status_mutex_; only msg, online, dl, dl_done, dl_total and rev live here

  mutable std::mutex queue_mutex_;
  std::vector<std::string> queue_;  // guarded by queue_mutex_; front first, each id once

  mutable std::mutex cancel_mutex_;
  std::string cancel_;  // guarded by cancel_mutex_

  SerialSaver cfg_saver_;
  SerialSaver queue_saver_;
  SerialSaver list_saver_;

  ClientThreads threads_;
};

// Start-up over config.data_folder: the link from pc.json (a refused file
// kept aside as pc.json.bad), a new my_id when it has none (pc.json then
// written at once), the book list from pc-books.json, then the saved queue
// from pc-queue.json and every unfinished download queued again, in that
// order, each id once. Never fails: a file that cannot be taken gives its
// empty value.
std::shared_ptr<PcClient> open_client(ClientConfig config);

}  // namespace tavro::pcclient
