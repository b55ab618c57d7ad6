/*
 * Maps Settings to and from settings.json through a table-driven codec, and loads or stores that
 * file in a data folder. Loading uses load_record with no size cap and the keep-a-copy policy,
 * falling back to empty lists. Storing writes the whole text by atomic save, with no cap check.
 */
#include "records/settings.h"

#include "base/atomic_save.h"
#include "base/file_bytes.h"
#include "json/record_codec.h"
#include "records/record_file.h"

namespace tavro::records {
namespace {

// Each entry binds a JSON key to a string-list member of Settings, and the codec reads and writes
// in this table's terms.
constexpr json::Field<Settings> kSettingsFields[] = {
    json::texts<&Settings::roots>("roots"),
    json::texts<&Settings::sabp_done>("sabp_done"),
};
// A missing list is an empty one.
constexpr json::Codec<Settings> kSettings{"struct Settings", kSettingsFields, 0};

}  // namespace

std::string write_settings(const Settings& settings) {
  json::Writer w;
  json::write_record(w, kSettings, settings);
  return w.take();
}

Result<Settings> parse_settings(std::string_view text) {
  json::Reader r(text);
  Settings s;
  // A failed record read or a failed finish() returns the reader's error instead of a partial
  // Settings.
  if (!json::read_record(r, kSettings, s) || !r.finish()) return r.take_error();
  return s;
}

Settings load_settings(const std::filesystem::path& data_folder) {
  // The library folders the person chose: a refused file is kept aside.
  return load_record<Settings>(data_folder / kSettingsFile, {.refused = Refused::kKeepCopy}, parse_settings)
      .value_or(Settings{});
}

Status store_settings(const std::filesystem::path& data_folder, const Settings& settings) {
  return atomic_save(data_folder / kSettingsFile, write_settings(settings));
}

}  // namespace tavro::records
