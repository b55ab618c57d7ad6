/*
 * Maps PcFile and PcBook to JSON through field tables fed to the shared record codec, where each
 * entry binds a member to its key. The write functions emit one book or a list of books. The read
 * and parse functions fill records from a Reader, and for whole texts they return either the value
 * or an Error holding the reader's message.
 */
#include "pcbooks/pc_book_json.h"

#include "json/record_codec.h"

namespace tavro::pcbooks {
namespace {

constexpr json::Field<PcFile> kFileFields[] = {
    json::text<&PcFile::rel>("rel"),
    json::uint<&PcFile::size>("size"),
    json::number<&PcFile::dur>("dur"),
    json::number<&PcFile::start>("start"),
};
// Only `rel` must be there.
constexpr json::Codec<PcFile> kFile{"struct PcFile", kFileFields, 1};

constexpr json::Field<PcBook> kBookFields[] = {
    json::text<&PcBook::id>("id"),
    json::text<&PcBook::title>("title"),
    json::text<&PcBook::author>("author"),
    json::text<&PcBook::series>("series"),
    json::text<&PcBook::order>("order"),
    json::number<&PcBook::dur>("dur"),
    json::list<&PcBook::chapters, records::kChapterCodec>("chapters"),
    json::list<&PcBook::files, kFile>("files"),
    json::uint<&PcBook::bytes>("bytes"),
    json::boolean<&PcBook::cover>("cover"),
    json::text<&PcBook::here>("here"),
};
// Only `id` must be there.
constexpr json::Codec<PcBook> kBook{"struct PcBook", kBookFields, 1};

// Called only on the failure branches, after a read or finish has failed.
Error error_of(json::Reader& r) { return Error{r.take_error().message}; }

}  // namespace

void write_pc_book(json::Writer& w, const PcBook& book) { json::write_record(w, kBook, book); }

std::string write_pc_books(const std::vector<PcBook>& books) {
  json::Writer w;
  json::write_records(w, kBook, books);
  return w.take();
}

bool read_pc_files(json::Reader& r, std::vector<PcFile>& out) { return json::read_records(r, kFile, out); }

bool read_pc_book(json::Reader& r, PcBook& b) { return json::read_record(r, kBook, b); }

Result<PcBook> parse_pc_book_text(std::string_view text) {
  json::Reader r(text);
  PcBook book;
  // finish runs only after a successful read; a failure of either returns the reader's error
  // instead of the partly filled book.
  if (!read_pc_book(r, book) || !r.finish()) return error_of(r);
  return book;
}

Result<std::vector<PcBook>> parse_pc_book_list(std::string_view text) {
  json::Reader r(text);
  std::vector<PcBook> books;
  // The same order as for one book: the list must read whole before finish is checked.
  if (!json::read_records(r, kBook, books) || !r.finish()) {
    return error_of(r);
  }
  return books;
}

}  // namespace tavro::pcbooks
