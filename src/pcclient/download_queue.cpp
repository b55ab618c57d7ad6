#include "pcclient/download_queue.h"

#include <algorithm>
#include <source_location>

#include "guard/panic.h"
#include "json/writer.h"
#include "pcclient/client_files.h"
#include "pcclient/pc_http.h"

namespace tavro::pcclient {

DownloadQueue::DownloadQueue(std::filesystem::path file, RemovalMarks marks)
    : file_(std::move(file)), marks_(std::move(marks)) {}

std::vector<std::string> DownloadQueue::add(const std::vector<std::string>& ids) {
  if (ids.empty()) return {};  // nothing queued, nothing saved
  std::vector<std::string> left_out;
  {
    std::lock_guard lock(queue_mutex_);
    for (const std::string& id : ids) {
      if (std::find(queue_.begin(), queue_.end(), id) != queue_.end()) continue;
      const std::size_t size = json::string_text_size(id) + 1;
      if (size > kQueueFileCap - stored_size()) {
        left_out.push_back(id);
        continue;
      }
      queue_.push_back(id);
      ids_size_ += size;
    }
  }
  save();
  return left_out;
}

std::vector<std::string> DownloadQueue::request(const std::string& id) {
  std::lock_guard removal(removal_mutex_);
  marks_.mark_asked_again(id);
  return add({id});
}

std::size_t DownloadQueue::stored_size() const {
  // "[", the ids with a comma between each two, "]": "[]" when empty.
  return queue_.empty() ? 2 : ids_size_ + 1;
}

void DownloadQueue::save() {
  saver_.save(file_, [this] { return json::write_string_array(ids()); }).ignore();  // a failure is on standard error
}

std::vector<std::string> DownloadQueue::ids() const {
  std::lock_guard lock(queue_mutex_);
  return queue_;
}

void DownloadQueue::drop(const std::string& id) {
  {
    std::lock_guard lock(queue_mutex_);
    erase_queued(id);
  }
  save();
}

bool DownloadQueue::erase_queued(const std::string& id) {
  if (std::erase(queue_, id) == 0) return false;
  ids_size_ -= json::string_text_size(id) + 1;
  return true;
}

void DownloadQueue::clear() {
  {
    std::lock_guard lock(queue_mutex_);
    queue_.clear();
    ids_size_ = 0;
  }
  save();
}

void DownloadQueue::cancel(const std::string& id) {
  drop(id);
  // The thread notes its book and clears the stop in one step under the
  // worker lock, so a stop for the book it is on is never lost to that
  // step, nor aimed at the next book.
  std::lock_guard lock(worker_mutex_);
  stop_book(id);
}

void DownloadQueue::cancel_any() {
  std::lock_guard lock(worker_mutex_);
  stop_ = true;
}

bool DownloadQueue::stop_asked() const {
  std::lock_guard lock(worker_mutex_);
  return stop_;
}

void DownloadQueue::start_worker(const std::function<bool()>& start) {
  std::lock_guard lock(worker_mutex_);
  if (worker_running_) return;
  worker_running_ = true;
  bool started = false;
  try {
    started = start();
  } catch (...) {
    guard::report_current_exception(std::source_location::current());
  }
  // Not started: the queue waits for the next enqueue or resume.
  if (!started) worker_running_ = false;
}

bool DownloadQueue::worker_running() const {
  std::lock_guard lock(worker_mutex_);
  return worker_running_;
}

Result<bool> DownloadQueue::begin_removal(const std::string& id, RemovalAnswer joined) {
  std::lock_guard removal(removal_mutex_);
  // On disk before the queue is saved without the book: a crash between
  // the two leaves a mark, which the next start obeys. A removal that
  // joins one under way leaves no mark of its own: that one's stands until
  // the last removal joined to it ends.
  if (Status marked = marks_.mark(id); !marked.ok()) return Error{marked.message()};
  drop(id);
  std::lock_guard lock(worker_mutex_);
  if (auto under_way = removals_.find(id); under_way != removals_.end()) {
    under_way->second.push_back(std::move(joined));
    return false;
  }
  removals_.emplace(id, std::vector<RemovalAnswer>{});
  stop_book(id);
  return true;
}

void DownloadQueue::wait_until_let_go(const std::string& id) {
  // The thread takes no book of this id meanwhile, so once it has let go
  // of it nothing writes in its folder until the removal ends.
  std::unique_lock lock(worker_mutex_);
  worker_changed_.wait(lock, [&] { return worker_book_ != id; });
}

Result<std::optional<std::filesystem::path>> DownloadQueue::take_folder_away(const std::string& id) {
  std::lock_guard removal(removal_mutex_);
  return marks_.move_away(id);
}

void DownloadQueue::end_removal(const std::string& id, const Status& result) {
  std::vector<RemovalAnswer> joined;
  {
    // The marks go in the same step as the removal: a removal joined until
    // now is answered by this one, and one begun after it marks anew. The
    // thread takes no book of this id until the removal is gone, so no
    // mark ever names a folder downloaded after it.
    std::lock_guard removal(removal_mutex_);
    marks_.unmark(id);
    std::lock_guard lock(worker_mutex_);
    if (auto found = removals_.find(id); found != removals_.end()) {
      joined = std::move(found->second);
      removals_.erase(found);
    }
  }
  for (const RemovalAnswer& answer : joined) answer(result);
}

std::optional<std::string> DownloadQueue::take_next_book() {
  std::optional<std::string> next;
  {
    std::lock_guard lock(worker_mutex_);
    {
      // A book whose folder a removal is deleting waits in the queue; the
      // removal's end starts the thread again (download_control.h).
      std::lock_guard queue(queue_mutex_);
      for (const std::string& id : queue_) {
        if (removals_.contains(id)) continue;
        next = id;
        break;
      }
    }
    if (next) {
      worker_book_ = *next;
      stop_ = false;
      book_stopped_ = false;
    } else {
      worker_book_.clear();
      worker_running_ = false;
    }
  }
  worker_changed_.notify_all();
  return next;
}

bool DownloadQueue::leave_book(const std::string& id, bool drop) {
  bool stopped = false;
  bool dropped = false;
  {
    std::lock_guard lock(worker_mutex_);
    stopped = book_stopped_;
    if (drop && !stopped) {
      std::lock_guard queue(queue_mutex_);
      dropped = erase_queued(id);
    }
    worker_book_.clear();
  }
  worker_changed_.notify_all();
  if (dropped) save();
  return stopped;
}

void DownloadQueue::stop_book(const std::string& id) {
  if (worker_running_ && worker_book_ == id) stop_ = book_stopped_ = true;
}

void DownloadQueue::worker_ended() {
  {
    std::lock_guard lock(worker_mutex_);
    worker_book_.clear();
    worker_running_ = false;
  }
  worker_changed_.notify_all();
}

std::string queue_full_text() {
  return "The download queue is too large to keep (more than " + cap_text(kQueueFileCap) +
         ") - let some books finish first";
}

std::string waiting_text(std::string_view name, std::uint64_t books) {
  const std::string count = books == 1 ? "1 book" : std::to_string(books) + " books";
  return "Waiting for " + std::string(name) + " - " + count + " will download when it can be reached";
}

}  // namespace tavro::pcclient
