#include "records/settings.h"

#include <array>

#include "json/record_reader.h"
#include "json/writer.h"
#include "base/atomic_save.h"
#include "base/file_bytes.h"
#include "records/refused_file.h"

namespace tavro::records {
namespace {

constexpr std::array<std::string_view, 2> kSettingsFields = {"roots", "sabp_done"};
constexpr json::RecordShape kSettingsShape{"struct Settings", "struct Settings with 2 elements",
                                           kSettingsFields, 0};

void write_texts(json::Writer& w, const std::vector<std::string>& texts) {
  w.begin_array();
  for (const std::string& t : texts) w.string(t);
  w.end_array();
}

}  // namespace

std::string write_settings(const Settings& settings) {
  json::Writer w;
  w.begin_object();
  w.key("roots");
  write_texts(w, settings.roots);
  w.key("sabp_done");
  write_texts(w, settings.sabp_done);
  w.end_object();
  return w.take();
}

Result<Settings> parse_settings(std::string_view text) {
  json::Reader r(text);
  Settings s;
  json::read_record(r, kSettingsShape, [&](std::size_t i) {
    return json::read_list(r, i == 0 ? s.roots : s.sabp_done,
                           [&](std::string& text) { return r.read_string(text); });
  });
  if (r.failed() || !r.finish()) return r.take_error();
  return s;
}

Settings read_settings(const std::filesystem::path& data_folder) {
  const std::filesystem::path file = data_folder / kSettingsFile;
  auto bytes = read_file_bytes(file);
  if (!bytes) return {};
  auto parsed = parse_settings(*bytes);
  if (!parsed) {
    keep_refused_file(file, *bytes);
    return {};
  }
  return std::move(parsed).value();
}

Status save_settings(const std::filesystem::path& data_folder, const Settings& settings) {
  return atomic_save(data_folder / kSettingsFile, write_settings(settings));
}

}  // namespace tavro::records
