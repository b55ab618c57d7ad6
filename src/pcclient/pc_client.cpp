#include "pcclient/pc_client.h"

#include <set>

#include "pcbooks/pc_book_json.h"
#include "pcclient/client_files.h"
#include "pcclient/device_name.h"
#include "pcclient/download_folder.h"
#include "pcclient/my_id.h"
#include "pcclient/removal_marks.h"

namespace tavro::pcclient {

PcClient::PcClient(ClientConfig config, Cfg link, std::vector<pcbooks::PcBook> books)
    : config_(std::move(config)),
      downloads_(config_.data_folder / kQueueFile,
                 RemovalMarks(config_.data_folder / kDownloadsFolder, config_.on_removal_step)),
      link_(std::move(link)),
      books_(std::move(books)) {}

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
  state.queue = downloads_.ids();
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
  // Each file through a temporary file of its own, removed when its save
  // fails; start-up removes those of a process cut off while saving.
  const bool list_saved = list_saver_
                              .save(data_folder() / kBookListFile, [&] { return pcbooks::write_pc_books(books); },
                                    0644, TempName::kUnique)
                              .ok();
  {
    std::lock_guard lock(list_mutex_);
    books_ = std::move(books);
  }
  // The revision names the list stored beside it: when that list is the
  // old one, an empty revision makes the next fetch ask for the whole list
  // instead of being told it is the same.
  const std::string stored_rev = list_saved ? rev : std::string();
  list_saver_.save(data_folder() / kBookListRevFile, [&] { return stored_rev; }, 0644, TempName::kUnique).ignore();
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

std::string PcClient::downloading() const {
  std::lock_guard lock(status_mutex_);
  return status_.dl;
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
  downloads_.clear();
  list_saver_.save(data_folder() / kBookListRevFile, [] { return std::string(); }, 0644, TempName::kUnique).ignore();
  downloads_.cancel_any();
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
  remove_save_leftovers(folder);
  Cfg link = load_stored_cfg(folder);
  const bool made_id = link.my_id.empty();
  if (made_id) link.my_id = make_my_id();
  // A removal cut off is ended first: its book is neither listed nor
  // queued again, unless it was asked for again meanwhile.
  const CutOffRemovals cut_off = finish_interrupted_removals(folder / kDownloadsFolder);
  std::vector<std::string> queue = load_stored_queue(folder);
  const std::size_t saved = queue.size();
  std::erase_if(queue, [&](const std::string& id) { return cut_off.leave_queue.contains(book_folder_name(id)); });
  const bool queue_changed = queue.size() != saved;
  auto client = std::make_shared<PcClient>(std::move(config), std::move(link), load_stored_books(folder));
  if (made_id) client->save_cfg();
  for (const DownloadedBook& d : client->list_downloaded()) {
    if (!d.done) queue.push_back(d.book.id);
  }
  // The saved ids always fit, as they were saved; an unfinished download
  // with no room left stays on disk for the person to queue again. Adding
  // saves the queue; an empty one is saved here when removals emptied it.
  if (!queue.empty()) {
    client->downloads().add(queue);
  } else if (queue_changed) {
    client->downloads().save();
  }
  // The queue without the removed books is on disk before their marks go.
  clear_removal_marks(folder / kDownloadsFolder, cut_off.unfinished);
  // Not joined, the queue cannot start: the person is told it waits.
  const std::size_t waiting = client->downloads().ids().size();
  if (waiting > 0 && !client->joined()) client->set_pc_msg(waiting_text("the PC", waiting));
  return client;
}

}  // namespace tavro::pcclient
