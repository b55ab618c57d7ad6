#include "library/library_state.h"

#include "json/record_codec.h"
#include "records/data_folder.h"
#include "records/file_bytes.h"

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
  if (auto bytes = records::read_file_bytes(data_folder / records::kLibraryFile)) {
    if (auto books = records::read_books(*bytes)) data.books = std::move(books).value();
  }
  if (auto bytes = records::read_file_bytes(data_folder / records::kKnownFile)) {
    data.known = records::read_known(*bytes);
  }
  data.progress = records::read_progress(data_folder);
  return std::make_shared<LibraryState>(data_folder, std::move(data));
}

void save_settings(const LibraryState::Locked& state) {
  records::save_settings(state.data_folder(), state->settings);
}

void save_progress(const LibraryState::Locked& state) {
  records::save_progress(state.data_folder(), state->progress);
}

void save_library(const LibraryState::Locked& state) {
  records::save_library(state.data_folder() / records::kLibraryFile, state->books);
}

void save_known(const LibraryState::Locked& state) {
  records::save_known(state.data_folder() / records::kKnownFile, state->known);
}

}  // namespace tavro::library
