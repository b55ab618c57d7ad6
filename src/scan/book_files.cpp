/*
 * Builds a BookDraft from the folders a BookSource names. In each folder, audio files are sorted
 * naturally by their readable names, and copies are dropped when the folder holds enough files.
 * Each kept file then becomes a BFile with path and rel, and its real path and metadata are
 * appended in step. Disc books prefix rel with the disc folder's name, so files of different discs
 * stay apart. Paths are moved out of each folder's audio and other lists, which are left
 * moved-from.
 */
#include "scan/book_files.h"

#include <string>
#include <utility>

#include "base/path_form.h"
#include "scan/book_id.h"
#include "scan/drop_copies.h"
#include "scan/folder_path.h"
#include "text/natural_order.h"
#include "text/readable_name.h"
#include "text/unicode.h"
#include "text/windows_path.h"

namespace tavro::scan {
namespace {

namespace fs = std::filesystem;

// One audio file of a folder: its name as read (computed once; it serves
// the sort), its record form (for the copy search and `rel`), and the
// metadata its listing gave.
struct AudioEntry {
  fs::path path;
  std::string name;
  std::string form;
  std::optional<FileMeta> meta;
};

std::string_view file_name(const fs::path& file) {
  const std::string& native = file.native();
  // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole name is kept.
  return std::string_view(native).substr(native.rfind('/') + 1);
}

std::vector<AudioEntry> sorted_audio(FolderScan& folder) {
  std::vector<AudioEntry> audio;
  audio.reserve(folder.audio.size());
  // Listing metadata is used only when there is one entry per audio file; otherwise every entry
  // starts without it.
  const bool has_meta = folder.audio_meta.size() == folder.audio.size();
  for (std::size_t i = 0; i < folder.audio.size(); ++i) {
    std::string name = text::readable_name(file_name(folder.audio[i]));
    std::string form = path_form(file_name(folder.audio[i]));
    audio.push_back(AudioEntry{std::move(folder.audio[i]), std::move(name), std::move(form),
                               has_meta ? folder.audio_meta[i] : std::nullopt});
  }
  text::stable_sort_natural(audio, [](const AudioEntry& a) -> const std::string& { return a.name; });
  return audio;
}

std::uint32_t drop_copy_entries(std::vector<AudioEntry>& audio, const FileSystem& fs) {
  std::vector<std::string> names;
  names.reserve(audio.size());
  // The exact names: two files that merely read alike are no copies.
  for (const AudioEntry& a : audio) names.push_back(a.form);
  const std::vector<bool> removed = copies_to_drop(names, [&](std::size_t i) -> std::uint64_t {
    // Metadata is fetched only for entries the copy search asks about, and is kept in the entry so
    // that metas gets it later. Unreadable metadata counts as size 0.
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

}  // namespace

BookDraft gather_book_files(BookSource source, std::vector<FolderScan>& folders,
                            std::vector<std::optional<FileMeta>>& metas, const FileSystem& fs) {
  BookDraft draft;
  draft.folder = book_folder(source, folders);
  draft.id = book_id(source, draft.folder);
  std::size_t files = 0;
  for (const std::size_t index : source.folders) files += folders[index].audio.size();
  draft.files.reserve(files);
  draft.paths.reserve(files);
  metas.reserve(metas.size() + files);
  for (const std::size_t index : source.folders) {
    FolderScan& folder = folders[index];
    std::vector<AudioEntry> audio = sorted_audio(folder);
    if (audio.size() >= kMinFilesForCopies) draft.hidden_copies += drop_copy_entries(audio, fs);
    std::string prefix;
    if (source.disc) prefix = text::path_text(last_name(folder.dir)) + '/';
    for (AudioEntry& entry : audio) {
      records::BFile file;
      file.path = text::path_text(entry.path);
      file.rel = prefix.empty() ? std::move(entry.form) : prefix + entry.form;
      draft.files.push_back(std::move(file));
      draft.paths.push_back(std::move(entry.path));
      // metas is the caller's vector: it grows by one per kept file, in step with draft.files
      // after whatever it held before.
      metas.push_back(entry.meta);
    }
    for (fs::path& other : folder.other) draft.others.push_back(std::move(other));
  }
  draft.source = std::move(source);
  return draft;
}

}  // namespace tavro::scan
