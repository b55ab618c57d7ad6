#include "scan/scan_library.h"

#include "scan/book_assembly.h"
#include "scan/book_draft.h"
#include "scan/book_id.h"
#include "scan/book_sources.h"
#include "scan/drop_copies.h"
#include "scan/folder_path.h"
#include "scan/folder_walk.h"
#include "scan/start_times.h"
#include "text/natural_order.h"
#include "text/windows_path.h"

namespace tavro::scan {
namespace {

namespace fs = std::filesystem;

// Keeps the one running count of files looked at over the whole scan.
struct Progress {
  const OnProgress& report;
  std::uint64_t total = 0;
  std::uint64_t done = 0;

  void step(const fs::path& file) {
    ++done;
    if (report && (done == total || done % kProgressEvery == 0)) {
      report(done, total, text::path_text(file.filename()));
    }
  }
};

BookDraft gather_files(BookSource source, std::vector<FolderScan>& folders, const FileSystem& fs) {
  BookDraft draft;
  draft.folder = book_folder(source, folders);
  draft.id = book_id(source, draft.folder);
  for (const std::size_t index : source.folders) {
    FolderScan& folder = folders[index];
    std::vector<fs::path> audio = std::move(folder.audio);
    text::stable_sort_by_name(audio);
    draft.hidden_copies += drop_copies(audio, fs);
    std::string prefix;
    if (source.disc) prefix = text::path_text(last_name(folder.dir)) + '/';
    for (fs::path& path : audio) {
      records::BFile file;
      file.path = text::path_text(path);
      file.rel = prefix + text::path_text(path.filename());
      draft.files.push_back(std::move(file));
      draft.paths.push_back(std::move(path));
    }
    for (fs::path& other : folder.other) draft.others.push_back(std::move(other));
  }
  draft.source = std::move(source);
  return draft;
}

}  // namespace

ScanResult scan_library(const std::vector<std::string>& roots, const FileFacts& file_facts,
                        const OnProgress& on_progress, const FileSystem& fs) {
  std::vector<FolderScan> folders;
  for (const std::string& root : roots) walk_folder(fs::path(root), 0, folders, fs);

  Progress progress{on_progress};
  for (const FolderScan& folder : folders) progress.total += folder.audio.size();

  ScanResult result;
  for (BookSource& source : book_sources(folders)) {
    BookDraft draft = gather_files(std::move(source), folders, fs);
    for (std::size_t i = 0; i < draft.files.size(); ++i) {
      const fs::path& path = draft.paths[i];
      const FileMeta meta = fs.metadata(path).value_or(FileMeta{});
      records::Known known = file_facts(path, meta.size, meta.mtime);
      progress.step(path);
      records::BFile& file = draft.files[i];
      file.dur = known.dur;
      file.size = meta.size;
      result.known.insert_or_assign(text::slash_path(std::string_view(file.path)), known);
      draft.knowns.push_back(std::move(known));
    }
    draft.dur = assign_start_times(draft.files);
    result.books.push_back(assemble_book(std::move(draft), roots, fs));
  }
  clear_lone_series(result.books);
  sort_books(result.books);
  return result;
}

}  // namespace tavro::scan
