// PcClient: the live state of the Books-from-the-PC client: the link to
// the PC (pc.json), the PC's book list (pc-books.json, pc-books.rev), the
// status the page polls, the download queue (a DownloadQueue, see
// download_queue.h), unpairing, the download folders, the gates of
// re-discovery, of the places sync's list refresh and of place pushes, and
// the cover cache's writes. It holds state: the network side (requests,
// discovery, joining, the list fetch, covers, places, the TV) and the
// download operations, which start the download thread
// (download_control.h), live in their own files above it and work through
// these members; the threads they start through start_thread end with it.
// The program keeps one (see process_client.h); a test makes its own over a
// folder of its own through open_client.
//
// Locks, all ranked (base/lock_order.h). Each group below has its own lock,
// held only to read, copy or assign; none is held across a request, a file
// write or a sleep:
//   downloads_     the download queue's locks (download_queue.h): the
//                  removal lock, outermost, held across the writes of a
//                  removal's marks and the rename of its folder; the
//                  worker lock under it, with the queue lock under that
//   refresh_gate_  the last list refresh of the places sync; the list lock
//                  is taken under it
//   link_mutex_    the link: my_id, the joined PC, auto
//   list_mutex_    the PC's book list
//   status_mutex_  the status record (msg, online, dl..., rev)
//   rediscovery_gate_  the time of the last re-discovery try
//   push_gate_     the time of the last place push of each PC book
// The last five share one rank with the queue's queue lock: no two are
// ever held at once. A caller holding the LibraryState
// lock may call joined(), pc_book_list() and claim_push(). The savers'
// locks (one for pc.json, the queue's for pc-queue.json, one for
// pc-books.json with pc-books.rev, so the two always come from one list,
// and one for the cover cache) are outermost: never taken under a data
// lock. The fetch lock (lock_list_fetch) is outermost too and is taken
// before the list saver's: it is held across a whole book list fetch,
// request included, and never under LibraryState or a data lock.
//
// Thread rules: every public member may be called from any thread.
#pragma once

#include <chrono>
#include <map>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/lock_order.h"
#include "base/ranked_mutex.h"
#include "pcbooks/pc_book.h"
#include "pcclient/cfg.h"
#include "pcclient/client_config.h"
#include "pcclient/client_threads.h"
#include "pcclient/download_queue.h"
#include "pcclient/downloaded_books.h"
#include "pcclient/pc_state.h"
#include "pcclient/rate_gate.h"
#include "pcclient/serial_saver.h"

namespace tavro::pcclient {

inline constexpr std::chrono::seconds kRediscoveryGap{60};
// At most one place push per PC book in this time.
inline constexpr std::chrono::milliseconds kPushGap{15000};
// The places sync refreshes a non-empty book list when the last refresh is
// more than this long ago.
inline constexpr std::chrono::milliseconds kListRefreshGap{600000};

class PcClient {
 public:
  // The state from a link and a book list, everything else at its start
  // value (empty queue, no stop asked, status cleared, rev 0). Reads and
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
  std::unique_lock<base::RankedMutex> lock_list_fetch() { return std::unique_lock(fetch_mutex_); }
  // An accepted list: pc-books.json, then the list in memory, then
  // pc-books.rev: `rev` when pc-books.json was written, else empty. A failed
  // write is dropped; memory keeps the new list.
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

  // The download queue, its thread's flag and the stop asked of it.
  DownloadQueue& downloads() { return downloads_; }
  const DownloadQueue& downloads() const { return downloads_; }
  // The id of the book being downloaded, as pc_state shows it (set once its
  // folder and book.json are written); empty when none.
  std::string downloading() const;
  // Status of the book being received; only the download thread sets it.
  void set_download(const std::string& id, std::uint64_t total);
  void set_download_done(std::uint64_t done);
  void clear_download();

  // Place pushes: true, noting the time, when none was let through for
  // `pc_id` within kPushGap on the monotonic clock.
  bool claim_push(const std::string& pc_id);
  // The places sync's list refresh: true, noting the time, when the list is
  // empty or the last refresh is more than kListRefreshGap ago.
  bool claim_list_refresh();

  // Starts a named client thread whose body runs inside the panic guard.
  // False when the client is stopping; throws what the system throws when
  // it cannot start one.
  bool start_thread(std::string name, std::function<void()> body);
  // Sleeps `duration` unless the client stops first; false when it stops.
  bool sleep_unless_stopped(std::chrono::milliseconds duration) { return threads_.wait_for(duration); }
  bool stopping() const { return threads_.stopping(); }

  // Unpairs: no parent, an empty queue, an empty pc-books.rev (the next list
  // fetch asks for the whole list), the download under way stopped, rev + 1.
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

  DownloadQueue downloads_;

  RateGate refresh_gate_{base::kRefreshClockRank, "refresh clock", kListRefreshGap, RateGate::Edge::kOpenPastGap};

  mutable base::RankedMutex link_mutex_{base::kPcLinkRank, "PC link"};
  Cfg link_;  // guarded by link_mutex_

  mutable base::RankedMutex list_mutex_{base::kPcListRank, "PC list"};
  std::vector<pcbooks::PcBook> books_;  // guarded by list_mutex_

  mutable base::RankedMutex status_mutex_{base::kPcStatusRank, "PC status"};
  PcState status_;  // guarded by status_mutex_; only msg, online, dl, dl_done, dl_total and rev live here

  RateGate rediscovery_gate_{base::kRediscoveryRank, "re-discovery", kRediscoveryGap, RateGate::Edge::kOpenAtGap};
  RateGate push_gate_{base::kPendingPlacesRank, "pending places", kPushGap, RateGate::Edge::kOpenAtGap};

  base::RankedMutex fetch_mutex_{base::kPcListFetchRank, "PC list fetch"};

  SerialSaver cfg_saver_;
  SerialSaver list_saver_;
  SerialSaver cover_saver_;

  ClientThreads threads_;
};

// Start-up over config.data_folder, in this order:
// - the temporary files of list saves cut off in a process that is gone
//   removed (remove_save_leftovers);
// - the link from pc.json (a refused file kept aside as pc.json.bad), a new
//   my_id when it has none (pc.json then written at once);
// - the removals a process cut off ended (finish_interrupted_removals,
//   removal_marks.h): each marked book's folder moved away and deleted, and
//   its id left out of the saved queue unless it was asked for again;
// - the book list from pc-books.json;
// - the saved queue from pc-queue.json without those ids, then every
//   unfinished download queued again, each id once, as far as the queue has
//   room (an unfinished download left out stays on disk, shown as
//   partial); pc-queue.json written once;
// - only then the removals' marks cleared, but those of a removal that
//   could not be ended, which a later start ends.
// Starts no thread; when not joined, a queue that is not empty shows the
// waiting text in `msg` ("Waiting for the PC - ...").
// Never fails: a file that cannot be taken gives its empty value.
std::shared_ptr<PcClient> open_client(ClientConfig config);

}  // namespace tavro::pcclient
