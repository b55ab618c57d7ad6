#include "records/book.h"

#include <array>

#include "json/record_reader.h"
#include "base/atomic_save.h"
#include "records/float_field.h"

namespace tavro::records {
namespace {

constexpr std::array<std::string_view, 13> kBookFields = {
    "id", "title", "author", "series", "order", "dir", "files",
    "chapters", "dur", "cover", "cover_file", "hidden_copies", "sabp"};
constexpr std::array<std::string_view, 5> kFileFields = {"path", "rel", "dur", "size", "start"};
constexpr std::array<std::string_view, 4> kChapterFields = {"t", "title", "file", "auto"};

constexpr json::RecordShape kBookShape{"struct Book", "struct Book with 13 elements", kBookFields, 13};
constexpr json::RecordShape kFileShape{"struct BFile", "struct BFile with 5 elements", kFileFields, 5};
// "auto" may be left out and is then false.
constexpr json::RecordShape kChapterShape{"struct Chapter", "struct Chapter with 4 elements",
                                          kChapterFields, 3};

void write_file(json::Writer& w, const BFile& f) {
  w.begin_object();
  w.key("path");
  w.string(f.path);
  w.key("rel");
  w.string(f.rel);
  w.key("dur");
  w.number(f.dur);
  w.key("size");
  w.uint(f.size);
  w.key("start");
  w.number(f.start);
  w.end_object();
}

bool read_one_file(json::Reader& r, BFile& f) {
  return json::read_record(r, kFileShape, [&](std::size_t i) {
    switch (i) {
      case 0: return r.read_string(f.path);
      case 1: return r.read_string(f.rel);
      case 2: return read_float_field(r, f.dur);
      case 3: return r.read_u64(f.size);
      default: return read_float_field(r, f.start);
    }
  });
}

bool read_one_chapter(json::Reader& r, Chapter& c) {
  return json::read_record(r, kChapterShape, [&](std::size_t i) {
    switch (i) {
      case 0: return read_float_field(r, c.t);
      case 1: return r.read_string(c.title);
      case 2: return r.read_u64(c.file);
      default: return r.read_bool(c.is_auto);
    }
  });
}

}  // namespace

void write_chapters(json::Writer& w, const std::vector<Chapter>& chapters) {
  w.key("chapters");
  w.begin_array();
  for (const Chapter& c : chapters) {
    w.begin_object();
    w.key("t");
    w.number(c.t);
    w.key("title");
    w.string(c.title);
    w.key("file");
    w.uint(c.file);
    w.key("auto");
    w.boolean(c.is_auto);
    w.end_object();
  }
  w.end_array();
}

void write_book(json::Writer& w, const Book& b) {
  w.begin_object();
  w.key("id");
  w.string(b.id);
  w.key("title");
  w.string(b.title);
  w.key("author");
  w.string(b.author);
  w.key("series");
  w.string(b.series);
  w.key("order");
  w.string(b.order);
  w.key("dir");
  w.string(b.dir);
  w.key("files");
  w.begin_array();
  for (const BFile& f : b.files) write_file(w, f);
  w.end_array();
  write_chapters(w, b.chapters);
  w.key("dur");
  w.number(b.dur);
  w.key("cover");
  w.string(b.cover);
  w.key("cover_file");
  w.string(b.cover_file);
  w.key("hidden_copies");
  w.uint(b.hidden_copies);
  w.key("sabp");
  w.begin_array();
  for (const std::string& s : b.sabp) w.string(s);
  w.end_array();
  w.end_object();
}

std::string write_books(const std::vector<Book>& books) {
  json::Writer w;
  w.begin_array();
  for (const Book& b : books) write_book(w, b);
  w.end_array();
  return w.take();
}

bool read_bfile(json::Reader& r, std::vector<BFile>& out) {
  return json::read_list(r, out, [&](BFile& f) { return read_one_file(r, f); });
}

bool read_chapter(json::Reader& r, std::vector<Chapter>& out) {
  return json::read_list(r, out, [&](Chapter& c) { return read_one_chapter(r, c); });
}

bool read_book(json::Reader& r, Book& b) {
  return json::read_record(r, kBookShape, [&](std::size_t i) {
    switch (i) {
      case 0: return r.read_string(b.id);
      case 1: return r.read_string(b.title);
      case 2: return r.read_string(b.author);
      case 3: return r.read_string(b.series);
      case 4: return r.read_string(b.order);
      case 5: return r.read_string(b.dir);
      case 6: return read_bfile(r, b.files);
      case 7: return read_chapter(r, b.chapters);
      case 8: return read_float_field(r, b.dur);
      case 9: return r.read_string(b.cover);
      case 10: return r.read_string(b.cover_file);
      case 11: return r.read_u32(b.hidden_copies);
      default: return json::read_list(r, b.sabp, [&](std::string& s) { return r.read_string(s); });
    }
  });
}

Result<std::vector<Book>> read_books(std::string_view text) {
  json::Reader r(text);
  std::vector<Book> books;
  if (r.begin_array()) {
    while (r.next_element()) {
      books.emplace_back();
      if (!read_book(r, books.back())) break;
    }
  }
  if (r.failed() || !r.finish()) return r.take_error();
  return books;
}

Status save_library(const std::filesystem::path& file, const std::vector<Book>& books) {
  return atomic_save(file, write_books(books));
}

}  // namespace tavro::records
