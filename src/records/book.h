// Book, BFile, Chapter: the library's book records, and their JSON text as
// library.json and the library reply hold it (one array of Book objects,
// fields in declaration order). Records are plain values that own their
// texts and lists; no locking here (the library state's lock guards them).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "json/reader.h"
#include "json/record_codec.h"
#include "json/writer.h"

namespace tavro::records {

struct BFile {
  std::string path;    // full path in the system's form
  std::string rel;     // path inside the book folder, '/' separated
  double dur = 0.0;    // seconds
  std::uint64_t size = 0;  // bytes
  double start = 0.0;  // seconds from the start of the book
  bool operator==(const BFile&) const = default;
};

struct Chapter {
  double t = 0.0;      // seconds from the start of the book
  std::string title;
  std::uint64_t file = 0;  // index into the book's files
  bool is_auto = false;  // "auto": a generated section mark
  bool operator==(const Chapter&) const = default;
};

struct Book {
  std::string id;
  std::string title;
  std::string author;
  std::string series;
  std::string order;
  std::string dir;
  std::vector<BFile> files;
  std::vector<Chapter> chapters;
  double dur = 0.0;
  std::string cover;
  std::string cover_file;
  std::uint32_t hidden_copies = 0;
  std::vector<std::string> sabp;
  bool operator==(const Book&) const = default;
};

// The field table of Chapter, for the records that hold a chapter list.
extern const json::Codec<Chapter> kChapterCodec;

// The compact JSON array of the books, in order.
std::string write_books(const std::vector<Book>& books);
// One Book object at the writer's position.
void write_book(json::Writer& w, const Book& book);
// The member "chapters" and its array, inside an object being written.
void write_chapters(json::Writer& w, const std::vector<Chapter>& chapters);

// The whole text of library.json; nothing is returned from a text with any
// error. A float field given as null reads as 0.0, so a file whose writer met
// a non-finite value still reads back.
Result<std::vector<Book>> parse_books(std::string_view text);
// One Book record at the reader's position.
bool read_book(json::Reader& r, Book& out);
// One JSON array of BFile records at the reader's position.
bool read_bfile(json::Reader& r, std::vector<BFile>& out);
// One JSON array of Chapter records at the reader's position.
bool read_chapter(json::Reader& r, std::vector<Chapter>& out);

// library.json of `data_folder`; a missing, unreadable or refused file gives
// no books (see data_folder.h for why no copy is kept).
std::vector<Book> load_library(const std::filesystem::path& data_folder);
// Writes library.json of `data_folder` by the atomic save.
Status store_library(const std::filesystem::path& data_folder, const std::vector<Book>& books);

}  // namespace tavro::records
