/*
 * Loads and saves the library's shared state. load_library_state reads settings, library, known
 * ids and progress from the data folder into one LibraryState. Each store_ function writes one
 * part of that state while the caller holds the lock. It passes the save's Status through logged,
 * so any failure names its file. write_scan_state serialises ScanState through a table of fields.
 */
#include "library/library_state.h"

#include "base/failure_log.h"
#include "json/record_codec.h"
#include "records/data_folder.h"

namespace tavro::library {

namespace {

// The strings in this table are the JSON member names for the ScanState fields they point to.
constexpr json::Field<ScanState> kScanStateFields[] = {
    json::boolean<&ScanState::running>("running"),
    json::uint<&ScanState::done>("done"),
    json::uint<&ScanState::total>("total"),
    json::text<&ScanState::file>("file"),
    json::uint<&ScanState::rev>("rev"),
    json::uint<&ScanState::imported>("imported"),
    json::uint<&ScanState::books>("books"),
    json::text<&ScanState::error>("error"),
};
constexpr json::Codec<ScanState> kScanState{"struct ScanState", kScanStateFields, 0};

}  // namespace

void write_scan_state(json::Writer& w, const ScanState& scan) { json::write_record(w, kScanState, scan); }

std::shared_ptr<LibraryState> load_library_state(const std::filesystem::path& data_folder) {
  LibraryData data;
  data.settings = records::load_settings(data_folder);
  data.books = records::load_library(data_folder);
  data.known = records::load_known(data_folder);
  data.progress = records::load_progress(data_folder);
  // The state keeps data_folder, and the store_ functions later use it to build each file's path.
  return std::make_shared<LibraryState>(data_folder, std::move(data));
}

namespace {

// Every failed save reaches standard error with the file it was for.
Status logged(const std::filesystem::path& file, const Status& status) {
  return log_failure(file.string() + " not saved", status);
}

}  // namespace

Status store_settings(const LibraryState::Locked& state) {
  return logged(state.data_folder() / records::kSettingsFile,
                records::store_settings(state.data_folder(), state->settings));
}

Status store_progress(const LibraryState::Locked& state) {
  return logged(state.data_folder() / records::kProgressFile,
                records::store_progress(state.data_folder(), state->progress, state.progress_cap()));
}

Status store_library(const LibraryState::Locked& state) {
  return logged(state.data_folder() / records::kLibraryFile,
                records::store_library(state.data_folder(), state->books));
}

Status store_known(const LibraryState::Locked& state) {
  return logged(state.data_folder() / records::kKnownFile,
                records::store_known(state.data_folder(), state->known));
}

}  // namespace tavro::library
