/*
 * Turns finished downloads into library Book records. pc_library_books copies the PC's book list
 * once and then passes each DownloadedBook to pc_book_entry. pc_book_entry moves the download's
 * own data into the record, lets the list entry with the same id override the descriptive fields,
 * and checks the folder on disk for a cover.
 */
#include "pcclient/pc_library.h"

#include <filesystem>
#include <system_error>

#include "base/file_kinds.h"
#include "base/path_form.h"
#include "pcclient/download_folder.h"
#include "pcclient/pc_client.h"

namespace tavro::pcclient {
namespace fs = std::filesystem;

// downloaded is taken by value, so its strings and chapters are moved into the record and not
// copied.
std::optional<records::Book> pc_book_entry(const fs::path& data_folder, DownloadedBook downloaded,
                                           const std::vector<pcbooks::PcBook>& pc_books) {
  if (!downloaded.done) return std::nullopt;
  pcbooks::PcBook& book = downloaded.book;
  records::Book out;
  out.id = std::string(kPcIdPrefix) + book.id;
  out.title = std::move(book.title);
  out.author = std::move(book.author);
  out.series = std::move(book.series);
  out.order = std::move(book.order);
  // Only the first list entry with a matching id is used.
  for (const pcbooks::PcBook& listed : pc_books) {
    if (listed.id != book.id) continue;
    out.title = listed.title;
    out.author = listed.author;
    out.series = listed.series;
    out.order = listed.order;
    break;
  }
  // Every path in its record form, as the library's own books carry theirs:
  // the data folder's name may be any bytes, and the PC's names may hold a
  // real U+FFFD.
  const fs::path folder = book_folder(data_folder, book.id);
  out.dir = path_form(folder);
  out.files.reserve(book.files.size());
  for (pcbooks::PcFile& f : book.files) {
    // When safe_join refuses a name, the file still gets an entry, with an empty path, so the
    // record keeps one entry for every file the PC listed.
    std::optional<fs::path> path = safe_join(folder, f.rel);
    out.files.push_back({path ? path_form(*path) : std::string(), std::move(f.rel), f.dur, f.size, f.start});
  }
  out.chapters = std::move(book.chapters);
  out.dur = book.dur;
  // The order of kFileKinds decides which cover wins when several covers are present.
  for (const FileKind& kind : kFileKinds) {
    if (!kind.cover_cache) continue;
    const fs::path cover = folder / ("cover." + std::string(kind.ext));
    // Given the error_code, an unreadable cover path counts as no cover instead of throwing.
    std::error_code ec;
    if (fs::is_regular_file(fs::status(cover, ec))) {
      out.cover = path_form(cover);
      break;
    }
  }
  return out;
}

std::vector<records::Book> pc_library_books(const PcClient* client) {
  if (!client) return {};
  const std::vector<pcbooks::PcBook> pc_books = client->pc_book_list();
  std::vector<records::Book> books;
  for (DownloadedBook& d : client->list_downloaded()) {
    if (std::optional<records::Book> book = pc_book_entry(client->data_folder(), std::move(d), pc_books)) {
      books.push_back(std::move(*book));
    }
  }
  return books;
}

}  // namespace tavro::pcclient
