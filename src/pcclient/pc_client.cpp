#include "pcclient/pc_client.h"

#include <algorithm>

#include "guard/panic.h"
#include "json/writer.h"
#include "pcbooks/pc_book_json.h"
#include "pcclient/client_files.h"
#include "pcclient/device_name.h"
#include "pcclient/download_folder.h"
#include "pcclient/download_worker.h"
#include "pcclient/my_id.h"

namespace tavro::pcclient {

PcClient::PcClient(ClientConfig config, Cfg link, std::vector<pcbooks::PcBook> books)
    : config_(std::move(config)), link_(std::move(link)), books_(std::move(books)) {}

PcClient::~PcClient() { stop(); }

Cfg PcClient::current_cfg() const {
  std::lock_guard lock(link_mutex_);
  return link_;
}

bool PcClient::joined() const {
  std::lock_guard lock(link_mutex_);
  return link_.parent.has_value();
}

void PcClient::set_parent(Parent parent) {
  {
    std::lock_guard lock(link_mutex_);
    link_.parent = std::move(parent);
  }
  save_cfg();
}

void PcClient::set_auto(bool on) {
  {
    std::lock_guard lock(link_mutex_);
    link_.is_auto = on;
  }
  save_cfg();
}

void PcClient::save_cfg() {
  // A failed save is on standard error; the link in memory stays as it is.
  cfg_saver_.save(data_folder() / kCfgFile, [this] { return write_cfg_json(current_cfg()); }, kCfgFileMode).ignore();
}

PcState PcClient::pc_state() const {
  const Cfg link = current_cfg();
  PcState state;
  {
    std::lock_guard lock(status_mutex_);
    state = status_;
  }
  state.joined = link.parent.has_value();
  state.pc = link.parent ? link.parent->name : std::string();
  state.is_auto = link.is_auto;
  {
    std::lock_guard lock(queue_mutex_);
    state.queue = queue_;
  }
  {
    std::lock_guard lock(list_mutex_);
    state.books = books_.size();
  }
  return state;
}

void PcClient::set_pc_msg(std::string msg) {
  std::lock_guard lock(status_mutex_);
  status_.msg = std::move(msg);
}

void PcClient::set_online(bool online) {
  std::lock_guard lock(status_mutex_);
  status_.online = online;
}

void PcClient::bump_pc_rev() {
  std::lock_guard lock(status_mutex_);
  ++status_.rev;
}

std::string PcClient::mark_offline(std::string error) {
  std::lock_guard lock(status_mutex_);
  status_.online = false;
  return error;
}

std::vector<pcbooks::PcBook> PcClient::pc_book_list() const {
  std::lock_guard lock(list_mutex_);
  return books_;
}

bool PcClient::book_list_empty() const {
  std::lock_guard lock(list_mutex_);
  return books_.empty();
}

void PcClient::replace_book_list(std::vector<pcbooks::PcBook> books, const std::string& rev) {
  // A failed save is on standard error already; the list in memory stands.
  list_saver_.save(data_folder() / kBookListFile, [&] { return pcbooks::write_pc_books(books); }).ignore();
  {
    std::lock_guard lock(list_mutex_);
    books_ = std::move(books);
  }
  list_saver_.save(data_folder() / kBookListRevFile, [&] { return rev; }).ignore();
}

bool PcClient::claim_rediscovery() { return rediscovery_gate_.claim(config_.clocks.monotonic()); }

bool PcClient::move_parent(const Parent& seen, const std::string& ip, std::uint16_t port) {
  {
    std::lock_guard lock(link_mutex_);
    if (!link_.parent || *link_.parent != seen) return false;
    link_.parent->ip = ip;
    link_.parent->port = port;
  }
  save_cfg();
  return true;
}

Status PcClient::save_cover(const std::filesystem::path& file, std::string bytes) {
  return cover_saver_.save(file, [&] { return std::move(bytes); });
}

void PcClient::enqueue_download(const std::string& id) {
  restore_queue({id});
  start_download_worker();
}

void PcClient::restore_queue(const std::vector<std::string>& ids) {
  if (ids.empty()) return;  // nothing queued, nothing saved
  {
    std::lock_guard lock(queue_mutex_);
    for (const std::string& id : ids) {
      if (std::find(queue_.begin(), queue_.end(), id) == queue_.end()) queue_.push_back(id);
    }
  }
  save_queue();
}

void PcClient::save_queue() {
  queue_saver_.save(data_folder() / kQueueFile, [this] {
    std::vector<std::string> ids;
    {
      std::lock_guard lock(queue_mutex_);
      ids = queue_;
    }
    return json::write_string_array(ids);
  }).ignore();  // a failure is on standard error
}

std::vector<std::string> PcClient::download_queue() const {
  std::lock_guard lock(queue_mutex_);
  return queue_;
}

std::string PcClient::downloading() const {
  std::lock_guard lock(status_mutex_);
  return status_.dl;
}

std::string PcClient::cancel_slot() const {
  std::lock_guard lock(cancel_mutex_);
  return cancel_;
}

void PcClient::drop_from_queue(const std::string& id) {
  {
    std::lock_guard lock(queue_mutex_);
    std::erase(queue_, id);
  }
  save_queue();
}

void PcClient::cancel_download(const std::string& id) {
  drop_from_queue(id);
  // The thread notes its book and empties the slot in one step under the
  // worker lock, so a stop for the book it is on is never lost to that
  // step, nor aimed at the next book.
  std::lock_guard lock(worker_mutex_);
  if (worker_running_ && worker_book_ == id) {
    std::lock_guard cancel(cancel_mutex_);
    cancel_ = id;
  }
}

void PcClient::start_download_worker() {
  std::lock_guard lock(worker_mutex_);
  if (worker_running_) return;
  worker_running_ = true;
  bool started = false;
  try {
    started = start_thread("pc-download", [this] { download_worker(*this); });
  } catch (...) {
    guard::report_current_exception(std::source_location::current());
  }
  // Not started: the queue waits for the next enqueue or resume.
  if (!started) worker_running_ = false;
}

bool PcClient::wait_until_off(const std::string& id, std::chrono::milliseconds limit) {
  std::unique_lock lock(worker_mutex_);
  return worker_changed_.wait_for(lock, limit, [&] { return worker_book_ != id; });
}

std::optional<std::string> PcClient::take_next_book() {
  std::optional<std::string> head;
  {
    std::lock_guard lock(worker_mutex_);
    {
      std::lock_guard queue(queue_mutex_);
      if (!queue_.empty()) head = queue_.front();
    }
    if (head) {
      worker_book_ = *head;
      std::lock_guard cancel(cancel_mutex_);
      cancel_.clear();
    } else {
      worker_book_.clear();
      worker_running_ = false;
    }
  }
  worker_changed_.notify_all();
  return head;
}

void PcClient::leave_book() {
  {
    std::lock_guard lock(worker_mutex_);
    worker_book_.clear();
  }
  worker_changed_.notify_all();
}

void PcClient::worker_ended() {
  {
    std::lock_guard lock(worker_mutex_);
    worker_book_.clear();
    worker_running_ = false;
  }
  worker_changed_.notify_all();
}

bool PcClient::worker_running() const {
  std::lock_guard lock(worker_mutex_);
  return worker_running_;
}

void PcClient::set_download(const std::string& id, std::uint64_t total) {
  std::lock_guard lock(status_mutex_);
  status_.dl = id;
  status_.dl_total = total;
  status_.dl_done = 0;
}

void PcClient::set_download_done(std::uint64_t done) {
  std::lock_guard lock(status_mutex_);
  status_.dl_done = done;
}

void PcClient::clear_download() {
  std::lock_guard lock(status_mutex_);
  status_.dl.clear();
  status_.dl_done = 0;
  status_.dl_total = 0;
}

bool PcClient::claim_push(const std::string& pc_id) { return push_gate_.claim(config_.clocks.monotonic(), pc_id); }

bool PcClient::claim_list_refresh() {
  // An empty list is always refreshed.
  return refresh_gate_.claim(config_.clocks.monotonic(), {}, [this] { return book_list_empty(); });
}

bool PcClient::start_thread(std::string name, std::function<void()> body) {
  if (config_.before_thread_start) config_.before_thread_start();
  return threads_.start(std::move(name), std::move(body));
}

void PcClient::forget_pc() {
  {
    std::lock_guard lock(link_mutex_);
    link_.parent.reset();
  }
  save_cfg();
  {
    std::lock_guard lock(queue_mutex_);
    queue_.clear();
  }
  save_queue();
  list_saver_.save(data_folder() / kBookListRevFile, [] { return std::string(); }).ignore();
  {
    std::lock_guard lock(cancel_mutex_);
    cancel_ = "*";
  }
  bump_pc_rev();
}

std::filesystem::path PcClient::book_folder(std::string_view id) const {
  return pcclient::book_folder(data_folder(), id);
}

std::vector<DownloadedBook> PcClient::list_downloaded() const { return pcclient::list_downloaded(data_folder()); }

std::string PcClient::device_name() const {
  return pcclient::device_name(config_.host_name ? config_.host_name() : std::nullopt);
}

std::shared_ptr<PcClient> open_client(ClientConfig config) {
  const std::filesystem::path folder = config.data_folder;
  Cfg link = read_stored_cfg(folder);
  const bool made_id = link.my_id.empty();
  if (made_id) link.my_id = make_my_id();
  std::vector<std::string> queue = read_stored_queue(folder);
  auto client = std::make_shared<PcClient>(std::move(config), std::move(link), read_stored_books(folder));
  if (made_id) client->save_cfg();
  for (const DownloadedBook& d : client->list_downloaded()) {
    if (!d.done) queue.push_back(d.book.id);
  }
  client->restore_queue(queue);
  // Not joined, the queue cannot start: the person is told it waits.
  const std::size_t waiting = client->download_queue().size();
  if (waiting > 0 && !client->joined()) client->set_pc_msg(waiting_text("the PC", waiting));
  return client;
}

}  // namespace tavro::pcclient
