#include "pcclient/pc_client.h"

#include <algorithm>

#include "json/writer.h"
#include "pcclient/client_files.h"
#include "pcclient/device_name.h"
#include "pcclient/download_folder.h"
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
  cfg_saver_.save(data_folder() / kCfgFile, [this] { return write_cfg_json(current_cfg()); }, kCfgFileMode);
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

void PcClient::enqueue_download(const std::string& id) {
  {
    std::lock_guard lock(queue_mutex_);
    if (std::find(queue_.begin(), queue_.end(), id) == queue_.end()) queue_.push_back(id);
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
  });
}

std::string PcClient::cancel_slot() const {
  std::lock_guard lock(cancel_mutex_);
  return cancel_;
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
  list_saver_.save(data_folder() / kBookListRevFile, [] { return std::string(); });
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
  std::vector<std::string> saved_queue = read_stored_queue(folder);
  auto client = std::make_shared<PcClient>(std::move(config), std::move(link), read_stored_books(folder));
  if (made_id) client->save_cfg();
  for (const std::string& id : saved_queue) client->enqueue_download(id);
  for (const DownloadedBook& d : client->list_downloaded()) {
    if (!d.done) client->enqueue_download(d.book.id);
  }
  return client;
}

}  // namespace tavro::pcclient
