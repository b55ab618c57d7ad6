#include "pcclient/book_list.h"

#include <algorithm>

#include "json/reader.h"
#include "json/writer.h"
#include "pcbooks/pc_book_json.h"
#include "pcclient/answer_caps.h"
#include "pcclient/client_files.h"
#include "pcclient/pc_http.h"
#include "pcclient/pc_client.h"
#include "pcclient/pc_get.h"
#include "pcclient/url_encode.h"
#include "text/words.h"

namespace tavro::pcclient {
namespace {

constexpr char kBookListWhat[] = "book list";

// The books of an accepted reply.
struct ListReply {
  std::vector<pcbooks::PcBook> books;
  std::string rev;
};

// No reply when it is to be dropped, also for "same", which keeps what is
// stored; with `too_large` when dropped because the list would cost more than
// the client takes.
struct ListReading {
  std::optional<ListReply> reply;
  std::optional<std::string> too_large;  // the limit passed, as the person reads it
  bool same = false;                     // "same": the stored list is the PC's
};

ListReading too_large(std::string limit) { return {std::nullopt, std::move(limit)}; }

// Where a member of the reply's object lies in the body. A key given twice
// counts with its last value, as in a parsed value.
struct Members {
  std::optional<std::string_view> same;
  std::optional<std::string_view> books;
  std::optional<std::string_view> rev;
};

std::optional<Members> find_members(std::string_view body) {
  json::Reader r(body);
  if (r.peek() != json::Reader::Next::kObject || !r.begin_object()) return std::nullopt;
  Members m;
  std::string_view key;
  while (r.next_member(key)) {
    std::optional<std::string_view>* slot = key == "same" ? &m.same : key == "books" ? &m.books
                                                              : key == "rev" ? &m.rev : nullptr;
    const std::size_t start = r.position();
    if (!r.skip_value()) return std::nullopt;
    if (slot) *slot = body.substr(start, r.position() - start);
  }
  if (!r.finish()) return std::nullopt;
  return m;
}

// The list is walked one book at a time, so that only one book's parsed
// value is in memory beside the books taken; each book is bounded by the
// text it may take and by its stored form (a download's book.json), and the
// list by the books it may hold and by the size of its stored form
// (pc-books.json): start-up and the download folders must read both back.
ListReading read_list_reply(std::string_view body) {
  std::optional<Members> members = find_members(body);
  if (!members) return {};
  if (members->same) {
    Result<json::Value> same = json::parse_value(*members->same);
    if (same && same->as_bool() && *same->as_bool()) return {std::nullopt, std::nullopt, true};
  }
  if (!members->books) return {};
  json::Reader r(*members->books);
  if (r.peek() != json::Reader::Next::kArray || !r.begin_array()) return {};
  ListReply out;
  std::size_t stored = 2;  // "[" and "]"
  while (r.next_element()) {
    if (out.books.size() == kMaxPcBooks) return too_large(std::to_string(kMaxPcBooks) + " books");
    const std::size_t start = r.position();
    if (!r.skip_value()) return {};
    const std::string_view text = members->books->substr(start, r.position() - start);
    if (text.size() > kPcBookTextCap) return too_large(cap_text(kPcBookTextCap) + " for one book");
    Result<json::Value> element = json::parse_value(text);
    if (!element) return {};
    Result<pcbooks::PcBook> book = pcbooks::pc_book_from_value(*element);
    if (!book) return {};
    json::Writer written;
    pcbooks::write_pc_book(written, *book);
    // Written out whole, with every field, a book can take several times
    // its text: it must still fit the book.json it may be downloaded with.
    const std::size_t book_size = written.text().size();
    if (book_size > kBookFileCap) return too_large(cap_text(kBookFileCap) + " for one book");
    stored += book_size + 1;
    if (stored > kBookListFileCap) return too_large(cap_text(kBookListFileCap));
    out.books.push_back(std::move(book).value());
  }
  if (!r.finish()) return {};
  if (members->rev) {
    Result<json::Value> rev = json::parse_value(*members->rev);
    // A revision too long to read back is not kept: the next fetch asks for
    // the whole list, as it would after a reply without one.
    if (rev && rev->as_string() && rev->as_string()->size() <= kBookListRevFileCap) out.rev = *rev->as_string();
  }
  return {std::move(out), std::nullopt, false};
}

bool contains(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

std::string rev_query(const std::optional<std::string>& stored_rev, bool list_empty) {
  if (!stored_rev || stored_rev->empty() || list_empty) return {};
  return "&rev=" + url_encode(text::trim(*stored_rev));
}

void mark_here(std::vector<pcbooks::PcBook>& books, const std::vector<DownloadedBook>& downloaded,
               std::string_view downloading, const std::vector<std::string>& queue) {
  for (pcbooks::PcBook& book : books) {
    const auto d = std::find_if(downloaded.begin(), downloaded.end(),
                                [&](const DownloadedBook& x) { return x.book.id == book.id; });
    const bool queued = contains(queue, book.id);
    if (d == downloaded.end()) {
      book.here = queued ? "getting" : "";
    } else if (d->done) {
      book.here = "done";
    } else {
      book.here = queued || book.id == downloading ? "getting" : "partial";
    }
  }
}

bool fetch_book_list(PcClient& client) {
  const std::unique_lock fetch = client.lock_list_fetch();
  const std::string extra = rev_query(load_stored_rev(client.data_folder()), client.book_list_empty());
  // A failure is in `msg` already.
  Result<std::string> body = pc_get(client, "/child/books", extra, kBookListAnswerCap, kBookListWhat);
  if (!body) return false;
  ListReading reading = read_list_reply(*body);
  if (reading.too_large) {
    const Cfg cfg = client.current_cfg();
    client.set_pc_msg(too_large_text(cfg.parent ? cfg.parent->name : "the PC", kBookListWhat, *reading.too_large));
    return false;
  }
  if (reading.same) return true;
  if (!reading.reply) return false;
  client.replace_book_list(std::move(reading.reply->books), reading.reply->rev);
  return true;
}

std::vector<pcbooks::PcBook> refresh_pc_books(PcClient& client, bool refresh) {
  if (refresh && client.joined()) fetch_book_list(client);  // a failure shows in the status
  std::vector<pcbooks::PcBook> books = client.pc_book_list();
  const std::vector<DownloadedBook> downloaded = client.list_downloaded();
  const std::string downloading = client.downloading();
  const std::vector<std::string> queue = client.downloads().ids();
  mark_here(books, downloaded, downloading, queue);
  return books;
}

}  // namespace tavro::pcclient
