/*
 * Converts the progress map to and from JSON text and loads or stores it as progress.json in a
 * data folder. Loading goes through load_record with the size cap and the keep-a-copy policy, and
 * falls back to an empty map. Storing serializes first and checks the cap before the atomic save.
 */
#include "records/progress.h"


#include "base/atomic_save.h"
#include "base/file_bytes.h"
#include "json/record_codec.h"
#include "records/record_file.h"

namespace tavro::records {

std::string write_progress(const ProgressMap& map) {
  json::Writer w;
  json::write_map(w, map, [&w](const json::Value& value) { w.value(value); });
  return w.take();
}

Result<ProgressMap> parse_progress(std::string_view text) {
  json::Reader r(text);
  ProgressMap map;
  // A failed map read or a failed finish() returns the reader's error, and the partly filled map
  // is dropped.
  if (!json::read_map(r, map, [&r](json::Value& value) { return r.read_value(value); }) || !r.finish()) {
    return r.take_error();
  }
  return map;
}

ProgressMap load_progress(const std::filesystem::path& data_folder, std::size_t cap) {
  // The person's places: a refused file, or one over the cap, is kept aside.
  return load_record<ProgressMap>(data_folder / kProgressFile, {.cap = cap, .refused = Refused::kKeepCopy},
                                  parse_progress)
      .value_or(ProgressMap{});
}

Status store_progress(const std::filesystem::path& data_folder, const ProgressMap& map, std::size_t cap) {
  const std::string text = write_progress(map);
  // The check uses the same cap that load_progress reads under, so a stored file can always be
  // read back. For example, with a cap of 100 and 120 bytes of text, this returns a failure and
  // nothing is written.
  if (text.size() > cap) {
    return Status::Fail("the places would take " + std::to_string(text.size()) + " bytes, more than the " +
                        std::to_string(cap) + " that progress.json may hold");
  }
  return atomic_save(data_folder / kProgressFile, text);
}

}  // namespace tavro::records
