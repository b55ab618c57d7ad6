/*
 * Picks a book's cover among the picture files in its others, first by name and then by the size
 * read through the FileSystem. Separately, it finds the first audio file whose known record marks
 * an embedded picture.
 */
#include "scan/book_cover.h"

#include "base/file_kinds.h"
#include "media/audio_file.h"
#include "text/unicode.h"
#include "text/readable_name.h"
#include "text/windows_path.h"

namespace tavro::scan {
namespace fs = std::filesystem;

namespace {

bool is_picture(const fs::path& path) { return file_role(media::lower_extension(path)) == FileRole::kPicture; }

bool named_like_cover(const fs::path& path) {
  const std::string name = text::readable_name(path.filename());
  const std::string stem = text::to_lower(text::name_stem(name));
  // The substring test already covers "cover", so only "front" and "folder" need an exact match;
  // e.g. "Front.JPG" and "mycover.png" match, "back.jpg" does not.
  return stem == "cover" || stem == "front" || stem == "folder" ||
         stem.find("cover") != std::string::npos;
}

}  // namespace

std::string book_cover(const std::vector<fs::path>& others, const FileSystem& fs) {
  std::vector<const fs::path*> pictures;
  for (const fs::path& path : others) {
    if (is_picture(path)) pictures.push_back(&path);
  }
  for (const fs::path* picture : pictures) {
    if (named_like_cover(*picture)) return text::path_text(*picture);
  }
  const fs::path* largest = nullptr;
  std::uint64_t largest_size = 0;
  for (const fs::path* picture : pictures) {
    const auto meta = fs.metadata(*picture);
    // Pictures whose metadata cannot be read are skipped. The >= lets a later picture of equal
    // size win: two 9,000-byte pictures give the second.
    if (!meta || meta->size <= kMinUnnamedCoverBytes) continue;
    if (largest == nullptr || meta->size >= largest_size) {
      largest = picture;
      largest_size = meta->size;
    }
  }
  return largest == nullptr ? std::string() : text::path_text(*largest);
}

std::string cover_file(const std::vector<records::BFile>& files,
                       const std::vector<records::Known>& knowns) {
  for (std::size_t i = 0; i < files.size() && i < knowns.size(); ++i) {
    if (knowns[i].has_cover) return files[i].path;
  }
  return {};
}

}  // namespace tavro::scan
