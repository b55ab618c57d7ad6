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
#include "text/unicode.h"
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

// One audio file of a folder: its name as text (computed once; it serves
// the sort, the copy search and `rel`) and the metadata its listing gave.
struct AudioEntry {
  fs::path path;
  std::string name;
  std::optional<FileMeta> meta;
};

std::string name_text(const fs::path& file) {
  const std::string& native = file.native();
  return text::to_valid_utf8(std::string_view(native).substr(native.rfind('/') + 1));
}

std::vector<AudioEntry> sorted_audio(FolderScan& folder) {
  std::vector<AudioEntry> audio;
  audio.reserve(folder.audio.size());
  const bool has_meta = folder.audio_meta.size() == folder.audio.size();
  for (std::size_t i = 0; i < folder.audio.size(); ++i) {
    std::string name = name_text(folder.audio[i]);
    audio.push_back(AudioEntry{std::move(folder.audio[i]), std::move(name),
                               has_meta ? folder.audio_meta[i] : std::nullopt});
  }
  text::stable_sort_natural(audio, [](const AudioEntry& a) -> const std::string& { return a.name; });
  return audio;
}

std::uint32_t drop_copy_entries(std::vector<AudioEntry>& audio, const FileSystem& fs) {
  std::vector<std::string> names;
  names.reserve(audio.size());
  for (const AudioEntry& a : audio) names.push_back(a.name);
  const std::vector<bool> removed = copies_to_drop(names, [&](std::size_t i) -> std::uint64_t {
    if (!audio[i].meta) audio[i].meta = fs.metadata(audio[i].path);
    return audio[i].meta ? audio[i].meta->size : 0;
  });
  std::vector<AudioEntry> kept;
  kept.reserve(audio.size());
  for (std::size_t i = 0; i < audio.size(); ++i) {
    if (!removed[i]) kept.push_back(std::move(audio[i]));
  }
  const auto count = static_cast<std::uint32_t>(audio.size() - kept.size());
  audio = std::move(kept);
  return count;
}

BookDraft gather_files(BookSource source, std::vector<FolderScan>& folders,
                       std::vector<std::optional<FileMeta>>& metas, const FileSystem& fs) {
  BookDraft draft;
  draft.folder = book_folder(source, folders);
  draft.id = book_id(source, draft.folder);
  for (const std::size_t index : source.folders) {
    FolderScan& folder = folders[index];
    std::vector<AudioEntry> audio = sorted_audio(folder);
    if (audio.size() >= kMinFilesForCopies) draft.hidden_copies += drop_copy_entries(audio, fs);
    std::string prefix;
    if (source.disc) prefix = text::path_text(last_name(folder.dir)) + '/';
    for (AudioEntry& entry : audio) {
      records::BFile file;
      file.path = text::path_text(entry.path);
      file.rel = prefix + entry.name;
      draft.files.push_back(std::move(file));
      draft.paths.push_back(std::move(entry.path));
      metas.push_back(entry.meta);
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
  result.known.reserve(progress.total);  // no rehash while the map fills
  std::vector<BookSource> sources = book_sources(folders);
  result.books.reserve(sources.size());
  for (BookSource& source : sources) {
    std::vector<std::optional<FileMeta>> metas;
    BookDraft draft = gather_files(std::move(source), folders, metas, fs);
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
    draft.dur = assign_start_times(draft.files);
    const records::Book& book = result.books.emplace_back(assemble_book(draft, roots, fs));
    // Entered after assembly so each record moves instead of being copied;
    // the order of entry, and so which of two equal keys wins, is unchanged.
    for (std::size_t i = 0; i < book.files.size(); ++i) {
      result.known.insert_or_assign(text::slash_path(std::string_view(book.files[i].path)),
                                    std::move(draft.knowns[i]));
    }
  }
  clear_lone_series(result.books);
  sort_books(result.books);
  return result;
}

}  // namespace tavro::scan
