/*
 * Reads PcBook and PcFile records from a json::Reader by field index. json::read_record matches
 * each field, by key or by array position, to an index into the shape's field list and calls back;
 * the switch then reads that field into the record. Lists go through json::read_list with the
 * one-record reader. The two text functions wrap a reader over the whole text and call finish
 * after the value.
 */
#include <array>

#include "json/record_reader.h"
#include "pcbooks/pc_book_json.h"

namespace tavro::pcbooks {
namespace {

// This order is the index the switch cases use and the order of the array form, so reordering one
// without the other reads values into the wrong members.
constexpr std::array<std::string_view, 11> kBookFields = {
    "id", "title", "author", "series", "order", "dur", "chapters", "files", "bytes", "cover", "here"};
constexpr std::array<std::string_view, 4> kFileFields = {"rel", "size", "dur", "start"};

constexpr json::RecordShape kBookShape{"struct PcBook", "struct PcBook with 11 elements", kBookFields, 1};
constexpr json::RecordShape kFileShape{"struct PcFile", "struct PcFile with 4 elements", kFileFields, 1};

bool read_one_file(json::Reader& r, PcFile& f) {
  return json::read_record(r, kFileShape, [&](std::size_t i) {
    switch (i) {
      case 0: return r.read_string(f.rel);
      case 1: return r.read_u64(f.size);
      case 2: return r.read_f64(f.dur);
      default: return r.read_f64(f.start);
    }
  });
}

Error error_of(json::Reader& r) { return Error{r.take_error().message}; }

}  // namespace

bool read_pc_files(json::Reader& r, std::vector<PcFile>& out) {
  return json::read_list(r, out, [&](PcFile& f) { return read_one_file(r, f); });
}

bool read_pc_book(json::Reader& r, PcBook& b) {
  return json::read_record(r, kBookShape, [&](std::size_t i) {
    switch (i) {
      case 0: return r.read_string(b.id);
      case 1: return r.read_string(b.title);
      case 2: return r.read_string(b.author);
      case 3: return r.read_string(b.series);
      case 4: return r.read_string(b.order);
      case 5: return r.read_f64(b.dur);
      // Index 6 goes to the library's chapter reader and 7 to read_pc_files; the default case is
      // index 10, here.
      case 6: return records::read_chapter(r, b.chapters);
      case 7: return read_pc_files(r, b.files);
      case 8: return r.read_u64(b.bytes);
      case 9: return r.read_bool(b.cover);
      default: return r.read_string(b.here);
    }
  });
}

Result<PcBook> read_pc_book_text(std::string_view text) {
  json::Reader r(text);
  PcBook book;
  // finish refuses anything after the record but white space; either failure returns only the
  // reader's error text, never the partly read book.
  if (!read_pc_book(r, book) || !r.finish()) return error_of(r);
  return book;
}

Result<std::vector<PcBook>> read_pc_book_list(std::string_view text) {
  json::Reader r(text);
  std::vector<PcBook> books;
  if (!json::read_list(r, books, [&](PcBook& b) { return read_pc_book(r, b); }) || !r.finish()) {
    return error_of(r);
  }
  return books;
}

}  // namespace tavro::pcbooks
