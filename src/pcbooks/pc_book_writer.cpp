/*
 * Writes PcBook and PcFile as compact JSON objects through json::Writer, each member by key in the
 * order of the reader's field list.
 */
#include "pcbooks/pc_book_json.h"

namespace tavro::pcbooks {
namespace {

void write_pc_file(json::Writer& w, const PcFile& f) {
  w.begin_object();
  w.key("rel");
  w.string(f.rel);
  w.key("size");
  w.uint(f.size);
  w.key("dur");
  w.number(f.dur);
  w.key("start");
  w.number(f.start);
  w.end_object();
}

}  // namespace

void write_pc_book(json::Writer& w, const PcBook& b) {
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
  w.key("dur");
  w.number(b.dur);
  // No key is written here: records::write_chapters writes the chapters member itself.
  records::write_chapters(w, b.chapters);
  w.key("files");
  w.begin_array();
  // An empty list still writes an empty array, so the member is always present.
  for (const PcFile& f : b.files) write_pc_file(w, f);
  w.end_array();
  w.key("bytes");
  w.uint(b.bytes);
  w.key("cover");
  w.boolean(b.cover);
  w.key("here");
  w.string(b.here);
  w.end_object();
}

std::string write_pc_books(const std::vector<PcBook>& books) {
  json::Writer w;
  w.begin_array();
  for (const PcBook& b : books) write_pc_book(w, b);
  w.end_array();
  return w.take();
}

}  // namespace tavro::pcbooks
