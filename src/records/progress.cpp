#include "records/progress.h"

#include <system_error>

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

ProgressMap load_progress(const std::filesystem::path& data_folder, std::size_t cap) {
  const std::filesystem::path file = data_folder / kProgressFile;
  auto bytes = read_file_bytes(file, cap);
  if (!bytes) {
    // Too large to read: kept aside unread, as the person's places may be
    // in it.
    std::error_code ec;
    if (const std::uintmax_t size = std::filesystem::file_size(file, ec); !ec && size > cap) move_refused_file(file);
    return {};
  }
  auto parsed = parse_progress(*bytes);
  if (!parsed) {
    keep_refused_file(file, *bytes);
    return {};
  }
  return std::move(parsed).value();
}

Status store_progress(const std::filesystem::path& data_folder, const ProgressMap& map, std::size_t cap) {
  const std::string text = write_progress(map);
  if (text.size() > cap) {
    return Status::Fail("the places would take " + std::to_string(text.size()) + " bytes, more than the " +
                        std::to_string(cap) + " that progress.json may hold");
  }
  return atomic_save(data_folder / kProgressFile, text);
}

}  // namespace tavro::records
