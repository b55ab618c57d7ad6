// PcClient: the live state of the Books-from-the-PC client and the
// operations over it: the link to the PC (pc.json), the PC's book list
// (pc-books.json, pc-books.rev), the status the page polls, the download
// queue (pc-queue.json), the cancel slot the download obeys, unpairing, the
// download folders, the gate of re-discovery and the cover cache's writes.
// The network side (requests, discovery, joining, the list fetch, covers)
// lives in its own files and works through these members.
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
//   rediscovery_mutex_  the time of the last re-discovery try
// A caller holding the LibraryState lock may call joined() and
// pc_book_list(), which take the link and list locks inside it; nothing here
// takes the LibraryState lock. The savers' locks (one for pc.json, one for
// pc-queue.json, one for pc-books.json with pc-books.rev, whose temporary
// files share a name, and one for the cover cache) are outermost: never
// taken under a data lock. The fetch lock (lock_list_fetch) is outermost
// too and is taken before the list saver's: it is held across a whole book
// list fetch, request included, and never under LibraryState or a data lock.
//
// Thread rules: every public member may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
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

inline constexpr std::chrono::seconds kRediscoveryGap{60};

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
  bool book_list_empty() const;
  // One book list fetch at a time: held from the request to the last write,
  // so the list and pc-books.rev always come from the same reply.
  std::unique_lock<std::mutex> lock_list_fetch() { return std::unique_lock(fetch_mutex_); }
  // An accepted list: pc-books.json, then the list in memory, then
  // pc-books.rev. A failed write is dropped; memory keeps the new list.
  void replace_book_list(std::vector<pcbooks::PcBook> books, const std::string& rev);

  // The PC moved: a try to find it again is allowed when none was made in
  // the last kRediscoveryGap on the monotonic clock (or ever); the try is
  // noted at once, whatever it finds.
  bool claim_rediscovery();
  // Stores the joined PC's new address, and writes pc.json, only when the
  // stored parent still equals `seen`, the one discovery looked for; a PC
  // joined or forgotten in the meantime is left alone. True when moved.
  bool move_parent(const Parent& seen, const std::string& ip, std::uint16_t port);

  // A picture for the cover cache, replaced whole by a rename, so a
  // half-written file is never served. Ok when the file holds `bytes`; a
  // failure is also on standard error.
  Status save_cover(const std::filesystem::path& file, std::string bytes);

  // Appends `id` unless queued already, then saves pc-queue.json either way.
  void enqueue_download(const std::string& id);
  void save_queue();
  std::vector<std::string> download_queue() const;
  // The id of the book being downloaded; empty when none.
  std::string downloading() const;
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

  std::mutex rediscovery_mutex_;
  std::optional<std::chrono::steady_clock::time_point> last_rediscovery_;  // guarded by rediscovery_mutex_

  std::mutex fetch_mutex_;

  SerialSaver cfg_saver_;
  SerialSaver queue_saver_;
  SerialSaver list_saver_;
  SerialSaver cover_saver_;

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
