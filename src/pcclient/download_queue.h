// DownloadQueue: the books waiting to come from the PC (pc-queue.json),
// the download thread's flag and the book it is on, and the cancel slot that
// thread obeys; and the texts that tell the person about the queue. The
// client holds one (pc_client.h); the operations that queue, resume and
// remove books, and start the thread, are in download_control.h.
//
// Locks, all ranked (base/lock_order.h), each held only to read, copy or
// assign, never across a request, a file write or a sleep:
//   worker_mutex_  the download thread's flag and the book it is on; the
//                  queue and cancel-slot locks are taken under it
//   queue_mutex_   the queue
//   cancel_mutex_  the cancel slot
// The last two share the rank of the client's data locks: no two are ever
// held at once. The saver's lock (pc-queue.json) is outermost.
//
// Thread rules: every public member of DownloadQueue may be called from any
// thread; wait_until_off blocks, so it runs where blocking is allowed.
#pragma once

#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/lock_order.h"
#include "base/ranked_mutex.h"
#include "pcclient/serial_saver.h"

namespace tavro::pcclient {

class PcClient;

class DownloadQueue {
 public:
  // An empty queue, saved to `file`; no thread, an empty cancel slot.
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
  // "*" in the cancel slot: whatever transfer is under way stops.
  void cancel_any();
  // Not empty: the transfer under way is asked to stop.
  std::string cancel_slot() const;

  // Sets the thread's flag and calls `start` unless the thread runs. A
  // `start` that gives false or throws (the throw is reported) leaves the
  // flag clear; the queue waits for the next try.
  void start_worker(const std::function<bool()>& start);
  bool worker_running() const;
  // Waits until the download thread is not on `id` (it leaves a book when
  // the book ends, and when the client stops).
  void wait_until_off(const std::string& id);

 private:
  // The download thread's side, for its body alone (download_worker.h,
  // which is above the queue: named here, never included). take_next_book
  // gives the queue's head and notes it as the book the thread is on, with
  // the cancel slot emptied; or nothing, with the thread's flag cleared in
  // the same step, so a book queued at that moment finds no thread and
  // starts one. leave_book notes that the thread is done with its book;
  // worker_ended clears the flag (from a scope guard, so a thread that fails
  // cannot leave it set).
  friend void download_worker(PcClient& client);
  std::optional<std::string> take_next_book();
  void leave_book();
  void worker_ended();

  const std::filesystem::path file_;

  mutable base::RankedMutex worker_mutex_{base::kDownloadWorkerRank, "download worker"};
  std::condition_variable_any worker_changed_;  // the book the thread is on changed
  bool worker_running_ = false;  // guarded by worker_mutex_
  std::string worker_book_;      // guarded by worker_mutex_; empty between books

  // The bytes pc-queue.json holds for the queue now.
  std::size_t stored_size() const;  // REQUIRES: queue_mutex_ held

  mutable base::RankedMutex queue_mutex_{base::kDownloadQueueRank, "download queue"};
  std::vector<std::string> queue_;  // guarded by queue_mutex_; front first, each id once
  std::size_t ids_size_ = 0;        // guarded by queue_mutex_; each id's JSON text and its comma

  mutable base::RankedMutex cancel_mutex_{base::kCancelSlotRank, "cancel slot"};
  std::string cancel_;  // guarded by cancel_mutex_

  SerialSaver saver_;
};

// "The download queue is too large to keep (more than 16 MiB) - let some
// books finish first".
std::string queue_full_text();

// "Waiting for <name> - 1 book will download when it can be reached", and
// "N books" for any other count.
std::string waiting_text(std::string_view name, std::uint64_t books);

}  // namespace tavro::pcclient
