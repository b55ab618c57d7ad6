#include "pcclient/book_list.h"

#include <algorithm>

#include "json/reader.h"
#include "pcbooks/pc_book_json.h"
#include "pcclient/answer_caps.h"
#include "pcclient/client_files.h"
#include "pcclient/pc_client.h"
#include "pcclient/pc_get.h"
#include "pcclient/url_encode.h"
#include "text/words.h"

namespace tavro::pcclient {
namespace {

// The books of an accepted reply; nothing when the reply is to be dropped,
// also for "same", which keeps what is stored.
struct ListReply {
  std::vector<pcbooks::PcBook> books;
  std::string rev;
};

std::optional<ListReply> read_list_reply(std::string_view body) {
  Result<json::Value> value = json::parse_value(body);
  if (!value) return std::nullopt;
  const json::Value* same = value->find("same");
  if (same && same->as_bool() && *same->as_bool()) return std::nullopt;
  const json::Value* books = value->find("books");
  const json::Value::Array* array = books ? books->as_array() : nullptr;
  if (!array) return std::nullopt;
  ListReply out;
  out.books.reserve(array->size());
  for (const json::Value& element : *array) {
    Result<pcbooks::PcBook> book = pcbooks::pc_book_from_value(element);
    if (!book) return std::nullopt;
    out.books.push_back(std::move(book).value());
  }
  const json::Value* rev = value->find("rev");
  if (rev && rev->as_string()) out.rev = *rev->as_string();
  return out;
}

void fetch_book_list(PcClient& client) {
  const std::unique_lock fetch = client.lock_list_fetch();
  const std::string extra = rev_query(read_stored_rev(client.data_folder()), client.book_list_empty());
  // A failure is in `msg` already.
  Result<std::string> body = pc_get(client, "/child/books", extra, kBookListAnswerCap);
  if (!body) return;
  std::optional<ListReply> reply = read_list_reply(*body);
  if (!reply) return;
  client.replace_book_list(std::move(reply->books), reply->rev);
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

std::vector<pcbooks::PcBook> refresh_pc_books(PcClient& client, bool refresh) {
  if (refresh && client.joined()) fetch_book_list(client);
  std::vector<pcbooks::PcBook> books = client.pc_book_list();
  const std::vector<DownloadedBook> downloaded = client.list_downloaded();
  const std::string downloading = client.downloading();
  const std::vector<std::string> queue = client.download_queue();
  mark_here(books, downloaded, downloading, queue);
  return books;
}

}  // namespace tavro::pcclient
