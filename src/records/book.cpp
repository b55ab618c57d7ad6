/*
 * Holds field tables that map each record's members to JSON names. Every read and write goes
 * through the json codec functions with those tables. Book nests its files and chapters through
 * list fields that use the BFile and Chapter tables. load_library and store_library join
 * parse_books and write_books to library.json in the data folder.
 */
#include "records/book.h"

#include <iterator>

#include "base/atomic_save.h"
#include "base/file_bytes.h"
#include "json/record_codec.h"
#include "records/data_folder.h"
#include "records/record_file.h"

namespace tavro::records {
namespace {

// Shared by the Book table and write_chapters, so both write the same member name.
constexpr std::string_view kChaptersName = "chapters";

constexpr json::Field<BFile> kFileFields[] = {
    json::text<&BFile::path>("path"),  json::text<&BFile::rel>("rel"),
    json::number_or_null<&BFile::dur>("dur"),  json::uint<&BFile::size>("size"),
    json::number_or_null<&BFile::start>("start"),
};
// Passing the full field count, as kBook also does, makes every member required. This differs from
// the Chapter and Known codecs.
constexpr json::Codec<BFile> kFile{"struct BFile", kFileFields, std::size(kFileFields)};

constexpr json::Field<Chapter> kChapterFields[] = {
    json::number_or_null<&Chapter::t>("t"),     json::text<&Chapter::title>("title"),
    json::uint<&Chapter::file>("file"), json::boolean<&Chapter::is_auto>("auto"),
};

// Thirteen fields, the nested files and chapters among them. All are required, since kBook passes
// std::size.
constexpr json::Field<Book> kBookFields[] = {
    json::text<&Book::id>("id"),
    json::text<&Book::title>("title"),
    json::text<&Book::author>("author"),
    json::text<&Book::series>("series"),
    json::text<&Book::order>("order"),
    json::text<&Book::dir>("dir"),
    json::list<&Book::files, kFile>("files"),
    json::list<&Book::chapters, kChapterCodec>(kChaptersName),
    json::number_or_null<&Book::dur>("dur"),
    json::text<&Book::cover>("cover"),
    json::text<&Book::cover_file>("cover_file"),
    json::uint<&Book::hidden_copies>("hidden_copies"),
    json::texts<&Book::sabp>("sabp"),
};
constexpr json::Codec<Book> kBook{"struct Book", kBookFields, std::size(kBookFields)};

}  // namespace

// "auto" may be left out and is then false.
constexpr json::Codec<Chapter> kChapterCodec{"struct Chapter", kChapterFields, 3};

// Writes a key and then the array, so the writer must already be inside an open object.
void write_chapters(json::Writer& w, const std::vector<Chapter>& chapters) {
  w.key(kChaptersName);
  json::write_records(w, kChapterCodec, chapters);
}

void write_book(json::Writer& w, const Book& b) { json::write_record(w, kBook, b); }

// Each call uses a fresh writer, and take hands back the finished text.
std::string write_books(const std::vector<Book>& books) {
  json::Writer w;
  json::write_records(w, kBook, books);
  return w.take();
}

// Despite the name, this reads a whole array of files, not one file.
bool read_bfile(json::Reader& r, std::vector<BFile>& out) { return json::read_records(r, kFile, out); }

bool read_chapter(json::Reader& r, std::vector<Chapter>& out) { return json::read_records(r, kChapterCodec, out); }

bool read_book(json::Reader& r, Book& b) { return json::read_record(r, kBook, b); }

Result<std::vector<Book>> parse_books(std::string_view text) {
  json::Reader r(text);
  std::vector<Book> books;
  // Both the array and the end-of-text check must succeed. Otherwise the reader's error is
  // returned and the partly filled vector is thrown away.
  if (!json::read_records(r, kBook, books) || !r.finish()) return r.take_error();
  return books;
}

// A failed load, for any reason, gives an empty library.
std::vector<Book> load_library(const std::filesystem::path& data_folder) {
  // Rebuilt by a rescan: a refused file is dropped.
  return load_record<std::vector<Book>>(data_folder / kLibraryFile, {.refused = Refused::kDrop},
                                        parse_books)
      .value_or(std::vector<Book>{});
}

// The whole text is built before the save starts, so a write error cannot leave half a list on
// disk.
Status store_library(const std::filesystem::path& data_folder, const std::vector<Book>& books) {
  return atomic_save(data_folder / kLibraryFile, write_books(books));
}

}  // namespace tavro::records
