#include "records/progress.h"

#include "json/reader.h"
#include "json/writer.h"
#include "base/atomic_save.h"
#include "base/file_bytes.h"
#include "records/refused_file.h"

namespace tavro::records {

std::string write_progress(const ProgressMap& map) {
  json::Writer w;
  w.begin_object();
  for (const auto& [id, value] : map) {
    w.key(id);
    w.value(value);
  }
  w.end_object();
  return w.take();
}

Result<ProgressMap> parse_progress(std::string_view text) {
  json::Reader r(text);
  ProgressMap map;
  if (r.begin_object()) {
    std::string_view key;
    while (r.next_member(key)) {
      std::string id(key);
      json::Value v;
      if (!r.read_value(v)) break;
      map.insert_or_assign(std::move(id), std::move(v));
    }
  }
  if (r.failed() || !r.finish()) return r.take_error();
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
