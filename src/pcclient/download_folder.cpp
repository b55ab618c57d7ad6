#include "pcclient/download_folder.h"

#include <algorithm>
#include <set>
#include <string>

#include "base/atomic_save.h"
#include "base/file_kinds.h"
#include "base/fnv1a.h"
#include "text/words.h"

namespace tavro::pcclient {
namespace fs = std::filesystem;
namespace {

// Names a file of the PC may not take at the top of a book's folder: each is
// written there by the download itself, so a book file of that name would be
// overwritten, or would pass for a finished download or a cover.
bool is_folder_own_name(std::string_view name) {
  static const std::string kSaveTemp = temp_path_for(kBookFile).string();
  constexpr std::string_view kOwn[] = {kDoneMarker, kBookFile};
  if (name == kSaveTemp || std::find(std::begin(kOwn), std::end(kOwn), name) != std::end(kOwn)) return true;
  // The cover, saved as "cover." and one of the picture types covers are saved as.
  if (!name.starts_with("cover.")) return false;
  const FileKind* kind = file_kind(name.substr(6));
  return kind != nullptr && kind->cover_cache;
}

// ".x.part" is where file "x" of the same folder is received.
bool is_part_file_name(std::string_view name) {
  return name.size() > 6 && name.front() == '.' && name.ends_with(".part");
}

std::string cleaned(std::string_view part) {
  std::string out(part);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
      c = '_';
    }
  }
  return out;
}

}  // namespace

fs::path book_folder(const fs::path& data_folder, std::string_view id) {
  return data_folder / kDownloadsFolder / book_folder_name(id);
}

std::string book_folder_name(std::string_view id) { return fnv1a_64_hex(id); }

std::optional<fs::path> safe_join(const fs::path& folder, std::string_view rel) {
  fs::path out = folder;
  bool first = true;
  for (std::size_t start = 0;;) {
    const std::size_t end = rel.find_first_of("/\\", start);
    const std::string_view part =
        text::trim(rel.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    const std::string name = cleaned(part);
    if (is_part_file_name(name) || (first && is_folder_own_name(name))) return std::nullopt;
    out /= name;
    if (end == std::string_view::npos) return out;
    start = end + 1;
    first = false;
  }
}

std::string_view cover_ext(std::string_view b) {
  if (b.size() >= 4 && b.substr(0, 4) == "\x89PNG") return "png";
  if (b.size() >= 3 && b.substr(0, 3) == "GIF") return "gif";
  // 13 bytes, not 12: a RIFF head with nothing after it is no picture.
  if (b.size() >= 13 && b.substr(8, 4) == "WEBP") return "webp";
  return "jpg";
}

std::optional<std::vector<fs::path>> book_file_paths(const fs::path& folder,
                                                     const std::vector<pcbooks::PcFile>& files) {
  std::vector<fs::path> paths;
  paths.reserve(files.size());
  std::set<fs::path> taken;    // every file's path
  std::set<fs::path> folders;  // every folder a file lies in, below `folder`
  for (const pcbooks::PcFile& f : files) {
    std::optional<fs::path> path = safe_join(folder, f.rel);
    if (!path || !taken.insert(*path).second || folders.contains(*path)) return std::nullopt;
    // Shorter than the folder means above it; parent_path always shortens.
    for (fs::path up = path->parent_path(); up.native().size() > folder.native().size(); up = up.parent_path()) {
      if (taken.contains(up)) return std::nullopt;
      folders.insert(up);
    }
    paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace tavro::pcclient
