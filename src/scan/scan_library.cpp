#include "scan/scan_library.h"

#include <set>

#include "base/path_form.h"
#include "records/end_to_end.h"
#include "scan/book_assembly.h"
#include "scan/book_draft.h"
#include "scan/book_files.h"
#include "scan/folder_walk.h"
#include "text/readable_name.h"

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
      report(done, total, text::readable_name(file.filename()));
    }
  }
};

// A folder reached from two roots (one inside the other, or one folder by
// two paths, a link among them) gives its books once: as the first walk
// that reached it found them.
void drop_folders_walked_before(std::vector<FolderScan>& folders, const FileSystem& fs) {
  std::set<FolderId> ids;
  std::set<fs::path> paths;  // of folders whose id cannot be read
  std::vector<FolderScan> kept;
  kept.reserve(folders.size());
  for (FolderScan& folder : folders) {
    const std::optional<FolderId> id = fs.folder_id(folder.dir);
    if (id ? ids.insert(*id).second : paths.insert(folder.dir).second) kept.push_back(std::move(folder));
  }
  folders = std::move(kept);
}

}  // namespace

ScanResult scan_library(const std::vector<std::string>& roots, const FileFacts& file_facts,
                        const OnProgress& on_progress, const FileSystem& fs) {
  std::vector<FolderScan> folders;
  for (const std::string& root : roots) walk_folder(native_path(root), 0, folders, fs);
  if (roots.size() > 1) drop_folders_walked_before(folders, fs);

  Progress progress{on_progress};
  for (const FolderScan& folder : folders) progress.total += folder.audio.size();

  ScanResult result;
  result.known.reserve(progress.total);  // no rehash while the map fills
  std::vector<BookSource> sources = book_sources(folders);
  result.books.reserve(sources.size());
  for (BookSource& source : sources) {
    std::vector<std::optional<FileMeta>> metas;
    BookDraft draft = gather_book_files(std::move(source), folders, metas, fs);
    draft.knowns.reserve(draft.files.size());
    for (std::size_t i = 0; i < draft.files.size(); ++i) {
      const fs::path& path = draft.paths[i];
      const FileMeta meta = metas[i] ? *metas[i] : fs.metadata(path).value_or(FileMeta{});
      records::Known known = file_facts(path, meta.size, meta.mtime);
      progress.step(path);
      records::BFile& file = draft.files[i];
      file.dur = known.dur;
      file.size = meta.size;
      draft.knowns.push_back(std::move(known));
    }
    draft.dur = records::lay_end_to_end(draft.files);
    const records::Book& book = result.books.emplace_back(assemble_book(draft, roots, fs));
    // Entered after assembly so each record moves instead of being copied;
    // the order of entry, and so which of two equal keys wins, is unchanged.
    for (std::size_t i = 0; i < book.files.size(); ++i) {
      result.known.insert_or_assign(book.files[i].path, std::move(draft.knowns[i]));
    }
  }
  clear_lone_series(result.books);
  sort_books(result.books);
  return result;
}

}  // namespace tavro::scan
