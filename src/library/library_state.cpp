#include "library/library_state.h"

#include "base/failure_log.h"
#include "base/file_bytes.h"
#include "json/record_codec.h"
#include "records/data_folder.h"

namespace tavro::library {

namespace {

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
  data.settings = records::read_settings(data_folder);
  if (auto bytes = tavro::read_file_bytes(data_folder / records::kLibraryFile)) {
    if (auto books = records::read_books(*bytes)) data.books = std::move(books).value();
  }
  if (auto bytes = tavro::read_file_bytes(data_folder / records::kKnownFile)) {
    data.known = records::read_known(*bytes);
  }
  data.progress = records::read_progress(data_folder);
  return std::make_shared<LibraryState>(data_folder, std::move(data));
}

namespace {

// Every failed save reaches standard error with the file it was for.
Status logged(const std::filesystem::path& file, const Status& status) {
  return log_failure(file.string() + " not saved", status);
}

}  // namespace

Status save_settings(const LibraryState::Locked& state) {
  return logged(state.data_folder() / records::kSettingsFile,
                records::save_settings(state.data_folder(), state->settings));
}

Status save_progress(const LibraryState::Locked& state) {
  return logged(state.data_folder() / records::kProgressFile,
                records::save_progress(state.data_folder(), state->progress));
}

Status save_library(const LibraryState::Locked& state) {
  const std::filesystem::path file = state.data_folder() / records::kLibraryFile;
  return logged(file, records::save_library(file, state->books));
}

Status save_known(const LibraryState::Locked& state) {
  const std::filesystem::path file = state.data_folder() / records::kKnownFile;
  return logged(file, records::save_known(file, state->known));
}

}  // namespace tavro::library
