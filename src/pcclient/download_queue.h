// DownloadQueue: the books waiting to come from the PC (pc-queue.json),
// and the hand-over between the download thread and those who stop it: the
// thread's flag, the book it is on, the stop asked of it and the removals
// under way; and the texts that tell the person about the queue. The client
// holds one (pc_client.h); the operations that queue, resume and remove
// books, and start the thread, are in download_control.h.
//
// Locks, all ranked (base/lock_order.h):
//   removal_mutex_ the removals' marks on disk (removal_marks.h): held across
//                  a mark's write with the queue's save after it, across
//                  the rename of a removed book's folder and across the
//                  marks' taking back as the removal ends, so a removal and
//                  a book asked for again reach the disk in the order asked;
//                  outermost
//   worker_mutex_  the download thread's flag, the book it is on, the stop
//                  flag and the removals, with worker_changed_ on it; the
//                  queue lock is taken under it
//   queue_mutex_   the queue
// The last two are held only to read, copy or assign, never across a
// request, a file write or a sleep. The saver's lock (pc-queue.json) is
// taken under the removal lock only.
//
// Thread rules: every public member of DownloadQueue may be called from any
// thread; wait_until_let_go blocks, so it runs where blocking is allowed.
#pragma once

#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/lock_order.h"
#include "base/ranked_mutex.h"
#include "base/status.h"
#include "pcclient/removal_marks.h"
#include "pcclient/serial_saver.h"

namespace tavro::pcclient {

class PcClient;

class DownloadQueue {
 public:
  // An empty queue, saved to `file`; no thread, no stop asked; removals
  // marked through `marks`.
  DownloadQueue(std::filesystem::path file, RemovalMarks marks);
  DownloadQueue(const DownloadQueue&) = delete;
  DownloadQueue& operator=(const DownloadQueue&) = delete;

  // Each id appended unless queued already, while pc-queue.json stays within
  // kQueueFileCap, so the saved queue always reads back whole; saved once.
  // Nothing is saved when `ids` is empty. Starts no thread. Gives the ids
  // left out for want of room, in order.
  std::vector<std::string> add(const std::vector<std::string>& ids);
  // A book the person asked for, added as above; when a removal of it is
  // under way, that is noted with the removal's mark first, so a crash
  // before the removal ends leaves it queued.
  std::vector<std::string> request(const std::string& id);
  // A failed save is on standard error; the queue in memory stays.
  void save();
  // Front first, each id once.
  std::vector<std::string> ids() const;
  // Removes every entry equal to `id`; saves the queue.
  void drop(const std::string& id);
  // Empties the queue and saves it.
  void clear();
  // Takes `id` off the queue and saves it; when the download thread is on
  // that book (from the moment it left the queue), asks it to stop.
  void cancel(const std::string& id);
  // Whatever transfer is under way stops (the PC is forgotten).
  void cancel_any();
  // A stop was asked of the book the thread is on; cleared when it takes
  // its next book.
  bool stop_asked() const;

  // Sets the thread's flag and calls `start` unless the thread runs. A
  // `start` that gives false or throws (the throw is reported) leaves the
  // flag clear; the queue waits for the next try.
  void start_worker(const std::function<bool()>& start);
  bool worker_running() const;
  // The removal of a book, in steps (download_control.h walks them for
  // pc_remove). From begin_removal until end_removal the removal is under
  // way: its mark stands on disk, and the thread takes no book of its id,
  // so one asked for again meanwhile waits in the queue.
  //
  // begin_removal comes first, in the order of the person's calls. When no
  // removal of `id` is under way it marks one on disk (removal_marks.h),
  // takes `id` off the queue, asks the download thread to stop when it is
  // on that book, and gives true: the caller goes on with the steps below.
  // When one is under way it takes back the note that the book was asked
  // for again, takes `id` off the queue, keeps `joined`, which that
  // removal calls with its result as it ends, and gives false: a joined
  // removal holds no thread while it waits. Fails with the system's text,
  // with nothing changed, when the mark cannot be written.
  using RemovalAnswer = std::function<void(const Status&)>;
  Result<bool> begin_removal(const std::string& id, RemovalAnswer joined);
  // Waits until the download thread is not on `id` (it leaves a book at its
  // next step, and when the client stops).
  void wait_until_let_go(const std::string& id);
  // Moves the book's folder out of the downloads (RemovalMarks::move_away):
  // from here on the book is gone whatever happens. Where the folder went
  // (for delete_moved_folder), nothing when there was none; the system's
  // text when it cannot be moved, the book then whole where it was.
  Result<std::optional<std::filesystem::path>> take_folder_away(const std::string& id);
  // Ends the removal of `id`, moved or not: its marks are taken back, and
  // the removals joined to it get `result`.
  void end_removal(const std::string& id, const Status& result);

 private:
  // The download thread's side, for its body alone (download_worker.h,
  // which is above the queue: named here, never included). take_next_book
  // gives the first queued book whose removal is not under way and notes it
  // as the book the thread is on, with the stop flags cleared; or nothing,
  // with the thread's flag cleared in the same step, so a book queued at
  // that moment, or let go by a removal that ends, finds no thread and
  // starts one. leave_book notes that the thread is done with its book and
  // gives whether a stop was asked for that book (a cancel or a removal);
  // unless one was, `drop` takes the book off the queue in the same step,
  // so a book asked for again after its stop is never taken off with it.
  // worker_ended clears the flag (from a scope guard, so a thread that fails
  // cannot leave it set).
  friend void download_worker(PcClient& client);
  std::optional<std::string> take_next_book();
  bool leave_book(const std::string& id, bool drop);
  void worker_ended();

  const std::filesystem::path file_;

  base::RankedMutex removal_mutex_{base::kDownloadRemovalRank, "download removal"};
  RemovalMarks marks_;  // guarded by removal_mutex_

  mutable base::RankedMutex worker_mutex_{base::kDownloadWorkerRank, "download worker"};
  // The book the thread is on changed.
  std::condition_variable_any worker_changed_;
  bool worker_running_ = false;  // guarded by worker_mutex_
  std::string worker_book_;      // guarded by worker_mutex_; empty between books
  bool stop_ = false;            // guarded by worker_mutex_
  bool book_stopped_ = false;    // guarded by worker_mutex_; the stop was asked for the book itself
  // The books whose removal is under way, each with the removals joined to it.
  std::map<std::string, std::vector<RemovalAnswer>> removals_;  // guarded by worker_mutex_

  // Asks the thread to stop when it is on `id`.
  void stop_book(const std::string& id);  // REQUIRES: worker_mutex_ held

  // Takes `id` off the queue; false when it was not there.
  bool erase_queued(const std::string& id);  // REQUIRES: queue_mutex_ held

  // The bytes pc-queue.json holds for the queue now.
  std::size_t stored_size() const;  // REQUIRES: queue_mutex_ held

  mutable base::RankedMutex queue_mutex_{base::kDownloadQueueRank, "download queue"};
  std::vector<std::string> queue_;  // guarded by queue_mutex_; front first, each id once
  std::size_t ids_size_ = 0;        // guarded by queue_mutex_; each id's JSON text and its comma

  SerialSaver saver_;
};

// "The download queue is too large to keep (more than 16 MiB) - let some
// books finish first".
std::string queue_full_text();

// "Waiting for <name> - 1 book will download when it can be reached", and
// "N books" for any other count.
std::string waiting_text(std::string_view name, std::uint64_t books);

}  // namespace tavro::pcclient
