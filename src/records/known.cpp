#include "records/known.h"

#include <array>

#include "json/record_reader.h"
#include "json/writer.h"
#include "base/atomic_save.h"
#include "records/float_field.h"

namespace tavro::records {
namespace {

constexpr std::array<std::string_view, 12> kKnownFields = {
    "size", "mtime", "dur", "title", "album", "artist",
    "track", "chapters", "has_cover", "series", "spart", "v"};
// Every field may be left out; it then keeps the empty record's value.
constexpr json::RecordShape kKnownShape{"struct Known", "struct Known with 12 elements", kKnownFields, 0};
constexpr std::string_view kPairText = "a tuple of size 2";

bool read_pair(json::Reader& r, KnownChapter& c) {
  if (!r.begin_array(kPairText)) return false;
  std::size_t count = 0;
  while (r.next_element()) {
    bool ok = count == 0 ? read_float_field(r, c.start)
            : count == 1 ? r.read_string(c.title)
                         : r.skip_value();
    if (!ok) return false;
    ++count;
  }
  if (r.failed()) return false;
  if (count != 2) {
    return r.fail("invalid length " + std::to_string(count) + ", expected " + std::string(kPairText));
  }
  return true;
}

bool read_one(json::Reader& r, Known& k) {
  return json::read_record(r, kKnownShape, [&](std::size_t i) {
    switch (i) {
      case 0: return r.read_u64(k.size);
      case 1: return r.read_u64(k.mtime);
      case 2: return read_float_field(r, k.dur);
      case 3: return r.read_string(k.title);
      case 4: return r.read_string(k.album);
      case 5: return r.read_string(k.artist);
      case 6: return r.read_u32(k.track);
      case 7: return json::read_list(r, k.chapters, [&](KnownChapter& c) { return read_pair(r, c); });
      case 8: return r.read_bool(k.has_cover);
      case 9: return r.read_string(k.series);
      case 10: return r.read_string(k.spart);
      default: return r.read_u8(k.v);
    }
  });
}

void write_one(json::Writer& w, const Known& k) {
  w.begin_object();
  w.key("size");
  w.uint(k.size);
  w.key("mtime");
  w.uint(k.mtime);
  w.key("dur");
  w.number(k.dur);
  w.key("title");
  w.string(k.title);
  w.key("album");
  w.string(k.album);
  w.key("artist");
  w.string(k.artist);
  w.key("track");
  w.uint(k.track);
  w.key("chapters");
  w.begin_array();
  for (const KnownChapter& c : k.chapters) {
    w.begin_array();
    w.number(c.start);
    w.string(c.title);
    w.end_array();
  }
  w.end_array();
  w.key("has_cover");
  w.boolean(k.has_cover);
  w.key("series");
  w.string(k.series);
  w.key("spart");
  w.string(k.spart);
  w.key("v");
  w.uint(k.v);
  w.end_object();
}

}  // namespace

std::string write_known(const KnownMap& map) {
  json::Writer w;
  w.begin_object();
  for (const auto& [key, known] : map) {
    w.key(key);
    write_one(w, known);
  }
  w.end_object();
  return w.take();
}

Result<KnownMap> parse_known(std::string_view text) {
  json::Reader r(text);
  KnownMap map;
  if (r.begin_object()) {
    std::string_view key;
    while (r.next_member(key)) {
      // The key view dies with the next read; a repeated key keeps the later entry.
      std::string name(key);
      Known k;
      if (!read_one(r, k)) break;
      map.insert_or_assign(std::move(name), std::move(k));
    }
  }
  if (r.failed() || !r.finish()) return r.take_error();
  return map;
}

KnownMap read_known(std::string_view text) {
  auto parsed = parse_known(text);
  if (!parsed) return {};
  return std::move(parsed).value();
}

Status save_known(const std::filesystem::path& file, const KnownMap& map) {
  return atomic_save(file, write_known(map));
}

}  // namespace tavro::records
