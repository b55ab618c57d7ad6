#include "records/progress.h"

#include "base/atomic_save.h"
#include "base/file_bytes.h"
#include "json/record_codec.h"
#include "records/refused_file.h"

namespace tavro::records {

std::string write_progress(const ProgressMap& map) {
  json::Writer w;
  json::write_map(w, map, [&w](const json::Value& value) { w.value(value); });
  return w.take();
}

Result<ProgressMap> parse_progress(std::string_view text) {
  json::Reader r(text);
  ProgressMap map;
  if (!json::read_map(r, map, [&r](json::Value& value) { return r.read_value(value); }) || !r.finish()) {
    return r.take_error();
  }
  return map;
}

ProgressMap load_progress(const std::filesystem::path& data_folder) {
  const std::filesystem::path file = data_folder / kProgressFile;
  auto bytes = read_file_bytes(file);
  if (!bytes) return {};
  auto parsed = parse_progress(*bytes);
  if (!parsed) {
    keep_refused_file(file, *bytes);
    return {};
  }
  return std::move(parsed).value();
}

Status store_progress(const std::filesystem::path& data_folder, const ProgressMap& map) {
  return atomic_save(data_folder / kProgressFile, write_progress(map));
}

}  // namespace tavro::records
