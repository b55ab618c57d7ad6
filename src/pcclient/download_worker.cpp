#include "pcclient/download_worker.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <vector>

#include "base/errno_text.h"
#include "base/file_kinds.h"
#include "base/part_file.h"
#include "base/unique_fd.h"
#include "json/writer.h"
#include "pcbooks/pc_book_json.h"
#include "pcclient/answer_caps.h"
#include "pcclient/book_folder_save.h"
#include "pcclient/book_list.h"
#include "pcclient/client_files.h"
#include "pcclient/download_folder.h"
#include "pcclient/download_queue.h"
#include "pcclient/pc_client.h"
#include "pcclient/pc_get.h"
#include "pcclient/pc_http.h"
#include "pcclient/url_encode.h"

namespace tavro::pcclient {
namespace fs = std::filesystem;
namespace {

// How a book ended. The three kinds that say the PC could not deliver keep
// the book queued for a later try; the client stopping leaves everything
// as it is. A stop asked for the book took it off the queue already: it is
// not taken off again, however the run ended, since the book may have been
// asked for once more since, which is the person's latest wish.
enum class Ending { kDone, kNoReply, kBrokenOff, kWrongLength, kStopped, kOther, kClientStopping };

bool leaves_book_queued(Ending e) {
  return e == Ending::kNoReply || e == Ending::kBrokenOff || e == Ending::kWrongLength;
}

struct Outcome {
  Ending ending = Ending::kDone;
  std::string error;
};

Outcome failed(Ending ending, std::string error) { return {ending, std::move(error)}; }

// Clears the thread's flag (through `clear`) when the body leaves by any way
// but the one that cleared it already (the queue found empty).
class FlagGuard {
 public:
  explicit FlagGuard(std::function<void()> clear) : clear_(std::move(clear)) {}
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;
  ~FlagGuard() {
    if (armed_) clear_();
  }
  void disarm() { armed_ = false; }

 private:
  std::function<void()> clear_;
  bool armed_ = true;
};

bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::status(path, ec));
}

std::string error_text(const std::error_code& ec) { return io_error_text(ec.value()); }

// A stop asked for the book the thread is on (or for whatever is under
// way), or the client stopping.
std::optional<Outcome> stop_of(const PcClient& client) {
  if (client.stopping()) return failed(Ending::kClientStopping, kDownloadStopped);
  if (client.downloads().stop_asked()) return failed(Ending::kStopped, kDownloadStopped);
  return std::nullopt;
}

class BookDownload {
 public:
  BookDownload(PcClient& client, pcbooks::PcBook book, Parent parent)
      : client_(client), book_(std::move(book)), parent_(std::move(parent)),
        folder_(client.book_folder(book_.id)) {}

  Outcome run() {
    json::Writer record;
    pcbooks::write_pc_book(record, book_);
    // A folder whose book.json cannot be read back is no download at all:
    // its files would never show as a book.
    if (record.text().size() > kBookFileCap) return failed(Ending::kOther, book_record_too_large_text());
    // Nothing of a book is created once a stop was asked for it: a removal
    // that waited for this thread must find nothing come back.
    if (std::optional<Outcome> stop = stop_asked()) return *stop;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) return failed(Ending::kOther, storage_error(error_text(ec)));
    if (Status saved = save_in_book_folder(folder_ / kBookFile, record.take()); !saved.ok()) {
      return failed(Ending::kOther, saved.message());
    }
    std::uint64_t total = 0;
    for (const pcbooks::PcFile& f : book_.files) total += f.size;
    client_.set_download(book_.id, total);
    if (book_.cover) fetch_cover();
    const std::optional<std::vector<fs::path>> targets = book_file_paths(folder_, book_.files);
    if (!targets) return failed(Ending::kOther, kStrangeFileName);
    for (std::size_t i = 0; i < book_.files.size(); ++i) {
      if (Outcome file = fetch_file(i, (*targets)[i]); file.ending != Ending::kDone) return file;
    }
    // Every file is in place; their folders' entries go to the disk before
    // the mark that says the book is whole.
    sync_book_folders(*targets);
    // Every file is here: a stop that comes now has nothing left to stop.
    if (Status marked = save_in_book_folder(folder_ / kDoneMarker, ""); !marked.ok()) {
      return failed(Ending::kOther, marked.message());
    }
    return {};
  }

 private:
  std::string query(std::string_view path) const {
    return std::string(path) + "?t=" + url_encode(parent_.token) + "&id=" + url_encode(book_.id);
  }

  std::optional<Outcome> stop_asked() const { return stop_of(client_); }

  // The folders that hold the book's files, deepest first, then the book
  // folder itself: each new file's name and each new sub-folder's entry
  // made durable.
  void sync_book_folders(const std::vector<fs::path>& targets) const {
    std::vector<fs::path> folders;
    for (const fs::path& target : targets) {
      for (fs::path folder = target.parent_path(); folder != folder_ && folder.has_relative_path();
           folder = folder.parent_path()) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
      }
    }
    std::sort(folders.begin(), folders.end(),
              [](const fs::path& a, const fs::path& b) { return a.native().size() > b.native().size(); });
    for (const fs::path& folder : folders) sync_folder(folder);
    sync_folder(folder_);
  }

  // Any failure here is let go: the book downloads without its cover.
  void fetch_cover() {
    for (const FileKind& kind : kFileKinds) {
      if (kind.cover_cache && is_file(folder_ / ("cover." + std::string(kind.ext)))) return;
    }
    const TimeOuts& t = client_.config().timeouts;
    Result<PcReply> reply = http_get(parent_.ip, parent_.port, query("/child/bookcover"), t.cover_read, 0, t.connect,
                                     t.request_total);
    if (!reply || reply->status() != 200) return;
    Result<std::string> body = reply->read_to_end(kCoverAnswerCap);
    if (!body || body->empty()) return;
    save_in_book_folder(folder_ / ("cover." + std::string(cover_ext(*body))), *body).ignore();
  }

  Outcome fetch_file(std::size_t index, const fs::path& target) {
    const pcbooks::PcFile& f = book_.files[index];
    std::error_code ec;
    const std::uintmax_t present = fs::file_size(target, ec);
    if (!ec && present == f.size) {
      finished_ += f.size;
      client_.set_download_done(finished_);
      return {};
    }
    // Stopped, the book's folders are not made again.
    if (std::optional<Outcome> stop = stop_asked()) return *stop;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return failed(Ending::kOther, error_text(ec));
    const fs::path part = part_path_for(target);
    // A part file as long as the file or longer, and any part of a file of
    // size 0, start over.
    std::uint64_t offset = 0;
    if (const std::uintmax_t had = fs::file_size(part, ec); !ec && had < f.size) offset = had;

    const TimeOuts& t = client_.config().timeouts;
    const std::string target_query = query("/child/bookfile") + "&i=" + std::to_string(index);
    // The head within the total of one request, so a PC that trickles it
    // holds the book (and a removal waiting for it) no longer than any
    // other request; the body has the read time-out, and the stop before
    // each chunk.
    Result<PcReply> reply =
        http_get(parent_.ip, parent_.port, target_query, t.file_read, offset, t.connect, t.request_total);
    if (!reply) return failed(Ending::kNoReply, client_.mark_offline(reply.error().message));
    reply->end_total_time_out();
    client_.set_online(true);
    const std::uint16_t status = reply->status();
    if (status == 401) return failed(Ending::kOther, no_longer_lets_in_text(parent_.name));
    if (status != 200 && status != 206) {
      return failed(Ending::kOther,
                    parent_.name + " answered " + std::to_string(status) + " for " + f.rel);
    }
    // Only a resume appends; a 206 to a request from the start is the
    // whole file all the same.
    const bool append = status == 206 && offset > 0;
    PartFile out;
    if (const int err = PartFile::open(part, target, {.append = append, .no_follow = true}, out)) {
      return failed(Ending::kOther, storage_error(io_error_text(err)));
    }
    std::uint64_t received = append ? offset : 0;
    for (;;) {
      if (std::optional<Outcome> stop = stop_asked()) return *stop;
      Result<std::string_view> chunk = reply->read_chunk();
      if (!chunk) {
        client_.set_online(false);
        return failed(Ending::kBrokenOff, "the PC stopped sending (" + chunk.error().message + ")");
      }
      if (chunk->empty()) break;
      // More than the file's size can only be a broken or hostile PC: stop
      // before a byte of it reaches the disk, which it could fill.
      if (f.size != 0 && chunk->size() > f.size - received) {
        client_.set_online(false);
        return failed(Ending::kWrongLength, short_file_text(f.rel));
      }
      if (const int err = out.append(*chunk)) {
        return failed(Ending::kOther, phone_full_text(io_error_text(err)));
      }
      received += chunk->size();
      client_.set_download_done(finished_ + received);
    }
    // Synced whole before it counts: what came stays for a resume either
    // way, and only a whole file is put in place.
    if (const int err = out.finish()) return failed(Ending::kOther, phone_full_text(io_error_text(err)));
    if (f.size != 0 && received != f.size) {
      client_.set_online(false);
      return failed(Ending::kWrongLength, short_file_text(f.rel));
    }
    if (const int err = out.put_in_place()) return failed(Ending::kOther, io_error_text(err));
    finished_ += f.size;
    return {};
  }

  PcClient& client_;
  const pcbooks::PcBook book_;
  const Parent parent_;
  const fs::path folder_;
  std::uint64_t finished_ = 0;  // bytes of the files already handled
};

// The record to download: the PC's list entry, else the book.json of an
// earlier attempt.
std::optional<pcbooks::PcBook> book_to_fetch(PcClient& client, const std::string& id) {
  for (pcbooks::PcBook& book : client.pc_book_list()) {
    if (book.id == id) return std::move(book);
  }
  // Listed with no lock held: the folders are read from disk.
  for (DownloadedBook& d : client.list_downloaded()) {
    if (d.book.id == id) return std::move(d.book);
  }
  return std::nullopt;
}

Outcome download_book(PcClient& client, const std::string& id) {
  std::optional<pcbooks::PcBook> book = book_to_fetch(client, id);
  if (!book && client.joined()) {
    // The stored list may be old, or missing: only the PC's own list can
    // tell that a book has left it. A PC that could not be asked keeps the
    // book queued, as any other book waits for it.
    const bool fetched = fetch_book_list(client);
    // A stop asked while the list came (a removal waits for it) ends the
    // book here, whatever the PC said.
    if (std::optional<Outcome> stop = stop_of(client)) return *stop;
    if (!fetched) return failed(Ending::kNoReply, kNotOnList);
    book = book_to_fetch(client, id);
  }
  if (!book) return failed(Ending::kOther, kNotOnList);
  const Cfg cfg = client.current_cfg();
  if (!cfg.parent) return failed(Ending::kOther, kNotJoined);
  return BookDownload(client, std::move(*book), *cfg.parent).run();
}

}  // namespace

std::string storage_error(std::string_view why) { return "phone storage: " + std::string(why); }

std::string phone_full_text(std::string_view why) { return "phone full? (" + std::string(why) + ")"; }

std::string short_file_text(std::string_view rel) {
  return std::string(rel) + " came through short - it will be tried again";
}

std::string book_record_too_large_text() {
  return "That book's details are too large to keep (more than " + cap_text(kBookFileCap) + ")";
}

void download_worker(PcClient& client) {
  DownloadQueue& queue = client.downloads();
  FlagGuard flag([&queue] { queue.worker_ended(); });
  for (;;) {
    const std::optional<std::string> id = queue.take_next_book();
    if (!id) {
      flag.disarm();  // cleared with the last look at the queue
      return;
    }
    if (client.config().on_book_taken) client.config().on_book_taken(*id);
    const Outcome outcome = download_book(client, *id);
    const bool drop = outcome.ending != Ending::kClientStopping && outcome.ending != Ending::kStopped &&
                      !leaves_book_queued(outcome.ending);
    const bool stopped = queue.leave_book(*id, drop);
    client.clear_download();
    if (outcome.ending == Ending::kClientStopping) return;
    if (stopped) {
      // A cancel or a removal took the book off the queue already, and it
      // may have been asked for again since: however this run ended (the
      // stop is seen only between steps), it is no longer the person's
      // concern, and the thread goes on.
      if (outcome.ending == Ending::kStopped) client.set_pc_msg(outcome.error);
      client.bump_pc_rev();
      continue;
    }
    if (leaves_book_queued(outcome.ending)) {
      const std::uint64_t waiting = queue.ids().size();
      const Cfg cfg = client.current_cfg();
      client.set_pc_msg(waiting_text(cfg.parent ? cfg.parent->name : "the PC", waiting));
      queue.save();
      client.bump_pc_rev();
      return;
    }
    if (outcome.ending != Ending::kDone) client.set_pc_msg(outcome.error);
    client.bump_pc_rev();
  }
}

}  // namespace tavro::pcclient
