#include "scan/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/file_bytes.h"
#include "base/no_destructor.h"

namespace tavro::scan {
namespace {

bool is_special(mode_t mode) {
  return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

// Closes a DIR stream on every path out.
struct DirCloser {
  DIR* dir;
  ~DirCloser() {
    if (dir != nullptr) ::closedir(dir);
  }
};

std::uint64_t floor_seconds(const struct stat& st) {
  // tv_sec already rounds towards minus infinity (tv_nsec is never negative).
  return st.st_mtim.tv_sec < 0 ? 0 : static_cast<std::uint64_t>(st.st_mtim.tv_sec);
}

FileMeta meta_of(const struct stat& st) {
  return FileMeta{static_cast<std::uint64_t>(st.st_size), floor_seconds(st)};
}

}  // namespace

std::optional<std::vector<DirEntry>> FileSystem::list_folder(
    const std::filesystem::path& dir) const {
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return std::nullopt;
  DirCloser closer{stream};
  const int dir_fd = ::dirfd(stream);
  const std::string& dir_text = dir.native();
  std::vector<DirEntry> entries;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) break;  // end, or an entry that can't be read
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) type = DT_DIR;
      else if (S_ISLNK(st.st_mode)) type = DT_LNK;
      else if (S_ISREG(st.st_mode)) type = DT_REG;
      else continue;  // FIFO, socket or device
    }
    if (type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK) continue;
    std::optional<FileMeta> meta;
    if (type != DT_DIR) {
      struct stat target {};
      if (::fstatat(dir_fd, entry->d_name, &target, 0) == 0) {
        // A dangling link stays a file entry; a link to a FIFO or device goes.
        if (is_special(target.st_mode)) continue;
        meta = meta_of(target);
      }
    }
    // Built as one string: `dir / name` would copy and re-split `dir` per entry.
    std::string full;
    full.reserve(dir_text.size() + 1 + name.size());
    full += dir_text;
    if (!full.empty() && full.back() != '/') full += '/';
    full += name;
    entries.push_back(DirEntry{std::filesystem::path(std::move(full)), type == DT_DIR, meta});
  }
  return entries;
}

std::optional<FileMeta> FileSystem::metadata(const std::filesystem::path& file) const {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return meta_of(st);
}

std::optional<FolderId> FileSystem::folder_id(const std::filesystem::path& dir) const {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return FolderId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<std::string> FileSystem::read_small_file(const std::filesystem::path& file,
                                                       std::size_t cap) const {
  return tavro::read_file_bytes(file, cap);
}

const FileSystem& real_file_system() {
  static const NoDestructor<FileSystem> instance;
  return *instance;
}

}  // namespace tavro::scan
