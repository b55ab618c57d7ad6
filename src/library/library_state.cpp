#include "library/library_state.h"

#include "base/failure_log.h"
#include "records/data_folder.h"
#include "base/file_bytes.h"

namespace tavro::library {

void write_scan_state(json::Writer& w, const ScanState& scan) {
  w.begin_object();
  w.key("running");
  w.boolean(scan.running);
  w.key("done");
  w.uint(scan.done);
  w.key("total");
  w.uint(scan.total);
  w.key("file");
  w.string(scan.file);
  w.key("rev");
  w.uint(scan.rev);
  w.key("imported");
  w.uint(scan.imported);
  w.key("books");
  w.uint(scan.books);
  w.key("error");
  w.string(scan.error);
  w.end_object();
}

std::shared_ptr<LibraryState> load_library_state(const std::filesystem::path& data_folder) {
  auto state = std::make_shared<LibraryState>();
  state->data_folder = data_folder;
  state->settings = records::read_settings(data_folder);
  if (auto bytes = tavro::read_file_bytes(data_folder / records::kLibraryFile)) {
    if (auto books = records::read_books(*bytes)) state->books = std::move(books).value();
  }
  if (auto bytes = tavro::read_file_bytes(data_folder / records::kKnownFile)) {
    state->known = records::read_known(*bytes);
  }
  state->progress = records::read_progress(data_folder);
  return state;
}

namespace {

// Every failed save reaches standard error with the file it was for.
Status logged(const std::filesystem::path& file, const Status& status) {
  return log_failure(file.string() + " not saved", status);
}

}  // namespace

Status save_settings(const LibraryState& state) {
  return logged(state.data_folder / records::kSettingsFile,
                records::save_settings(state.data_folder, state.settings));
}

Status save_progress(const LibraryState& state) {
  return logged(state.data_folder / records::kProgressFile,
                records::save_progress(state.data_folder, state.progress));
}

Status save_library(const LibraryState& state) {
  const std::filesystem::path file = state.data_folder / records::kLibraryFile;
  return logged(file, records::save_library(file, state.books));
}

Status save_known(const LibraryState& state) {
  const std::filesystem::path file = state.data_folder / records::kKnownFile;
  return logged(file, records::save_known(file, state.known));
}

}  // namespace tavro::library
