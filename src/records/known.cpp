/*
 * Field tables map Known and its chapter pairs to JSON. write_known and parse_known go through the
 * codec's map functions, with one lambda per entry that writes or reads a Known record. load_known
 * and store_known join that text to known.json in the data folder.
 */
#include "records/known.h"

#include <iterator>

#include "base/atomic_save.h"
#include "base/file_bytes.h"
#include "json/record_codec.h"
#include "records/data_folder.h"
#include "records/record_file.h"

namespace tavro::records {
namespace {

constexpr json::Field<KnownChapter> kPairFields[] = {
    json::number_or_null<&KnownChapter::start>("start"),
    json::text<&KnownChapter::title>("title"),
};
// The tuple form writes each chapter as a positional array, so the field names are never written.
constexpr json::Codec<KnownChapter> kPair{"", kPairFields, std::size(kPairFields), json::Form::kTuple};

constexpr json::Field<Known> kKnownFields[] = {
    json::uint<&Known::size>("size"),
    json::uint<&Known::mtime>("mtime"),
    json::number_or_null<&Known::dur>("dur"),
    json::text<&Known::title>("title"),
    json::text<&Known::album>("album"),
    json::text<&Known::artist>("artist"),
    json::uint<&Known::track>("track"),
    json::list<&Known::chapters, kPair>("chapters"),
    json::boolean<&Known::has_cover>("has_cover"),
    json::text<&Known::series>("series"),
    json::text<&Known::spart>("spart"),
    json::uint<&Known::v>("v"),
};
// Every field may be left out; it then keeps the empty record's value.
constexpr json::Codec<Known> kKnown{"struct Known", kKnownFields, 0};

}  // namespace

std::string write_known(const KnownMap& map) {
  json::Writer w;
  // The map function writes each key, and the lambda writes its value as one Known object.
  json::write_map(w, map, [&w](const Known& known) { json::write_record(w, kKnown, known); });
  return w.take();
}

Result<KnownMap> parse_known(std::string_view text) {
  json::Reader r(text);
  KnownMap map;
  // read_map calls the lambda for each entry's value. A failed entry or trailing text returns the
  // reader's error, and the partly filled map is dropped.
  if (!json::read_map(r, map, [&r](Known& known) { return json::read_record(r, kKnown, known); }) ||
      !r.finish()) {
    return r.take_error();
  }
  return map;
}

// A missing or bad file gives an empty map.
KnownMap load_known(const std::filesystem::path& data_folder) {
  // Rebuilt by a rescan: a refused file is dropped.
  return load_record<KnownMap>(data_folder / kKnownFile, {.refused = Refused::kDrop}, parse_known).value_or(KnownMap{});
}

// The map's whole text is built before the save, in unordered_map iteration order.
Status store_known(const std::filesystem::path& data_folder, const KnownMap& map) {
  return atomic_save(data_folder / kKnownFile, write_known(map));
}

}  // namespace tavro::records
