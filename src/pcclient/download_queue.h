// DownloadQueue: the books waiting to come from the PC (pc-queue.json),
// and the hand-over between the download thread and those who stop it: the
// thread's flag, the book it is on, the stop asked of it and the removals
// under way; and the texts that tell the person about the queue. The client
// holds one (pc_client.h); the operations that queue, resume and remove
// books, and start the thread, are in download_control.h.
//
// Locks, both ranked (base/lock_order.h), each held only to read, copy or
// assign, never across a request, a file write or a sleep:
//   worker_mutex_  the download thread's flag, the book it is on, the stop
//                  flag and the removals, with worker_changed_ on it; the
//                  queue lock is taken under it
//   queue_mutex_   the queue
// The saver's lock (pc-queue.json) is outermost.
//
// Thread rules: every public member of DownloadQueue may be called from any
// thread; finish_removal blocks, so it runs where blocking is allowed.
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
#include "pcclient/serial_saver.h"

namespace tavro::pcclient {

class PcClient;

class DownloadQueue {
 public:
  // An empty queue, saved to `file`; no thread, no stop asked.
  explicit DownloadQueue(std::filesystem::path file);
  DownloadQueue(const DownloadQueue&) = delete;
  DownloadQueue& operator=(const DownloadQueue&) = delete;

  // Each id appended unless queued already, while pc-queue.json stays within
  // kQueueFileCap, so the saved queue always reads back whole; saved once.
  // Nothing is saved when `ids` is empty. Starts no thread. Gives the ids
  // left out for want of room, in order.
  std::vector<std::string> add(const std::vector<std::string>& ids);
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
  // A removal of a book, in two steps. begin_removal comes first, in the
  // order of the person's calls: it takes `id` off the queue and, when the
  // download thread is on that book, asks it to stop. When no removal of
  // `id` is under way it notes one and gives true; from then until
  // finish_removal ends it the thread takes no book of that id, so one
  // asked for again meanwhile waits in the queue. When one is under way it
  // gives false and keeps `joined`, which that removal calls with its
  // result as it ends: a joined removal holds no thread while it waits.
  using RemovalAnswer = std::function<void(const Status&)>;
  bool begin_removal(const std::string& id, RemovalAnswer joined);
  // The second step of a removal begin_removal noted: waits until the
  // download thread is not on `id` (it leaves a book at its next step, and
  // when the client stops), runs `remove_files`, ends the removal and gives
  // its result, which the removals joined to it get too ("the removal
  // failed" when `remove_files` throws).
  Status finish_removal(const std::string& id, const std::function<Status()>& remove_files);

 private:
  // The download thread's side, for its body alone (download_worker.h,
  // which is above the queue: named here, never included). take_next_book
  // gives the first queued book whose removal is not under way and notes it
  // as the book the thread is on, with the stop flag cleared; or nothing,
  // with the thread's flag cleared in the same step, so a book queued at
  // that moment, or let go by a removal that ends, finds no thread and
  // starts one. leave_book notes that the thread is done with its book;
  // worker_ended clears the flag (from a scope guard, so a thread that fails
  // cannot leave it set).
  friend void download_worker(PcClient& client);
  std::optional<std::string> take_next_book();
  void leave_book();
  void worker_ended();

  const std::filesystem::path file_;

  mutable base::RankedMutex worker_mutex_{base::kDownloadWorkerRank, "download worker"};
  // The book the thread is on changed.
  std::condition_variable_any worker_changed_;
  bool worker_running_ = false;  // guarded by worker_mutex_
  std::string worker_book_;      // guarded by worker_mutex_; empty between books
  bool stop_ = false;            // guarded by worker_mutex_
  // The books whose removal is under way, each with the removals joined to it.
  std::map<std::string, std::vector<RemovalAnswer>> removals_;  // guarded by worker_mutex_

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
