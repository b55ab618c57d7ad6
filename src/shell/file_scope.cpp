#include "shell/file_scope.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <string>

#include "base/file_kinds.h"
#include "base/system_folder.h"

namespace tavro::shell {

namespace fs = std::filesystem;

namespace {

bool within_any(const fs::path& path, const std::vector<fs::path>& folders) {
  for (const fs::path& folder : folders) {
    if (path_within(path, folder)) return true;
  }
  return false;
}

// Folders as lexically normal absolute paths; relative ones are dropped,
// since their meaning would hang on the working folder.
std::vector<fs::path> normal_folders(const std::vector<fs::path>& folders) {
  std::vector<fs::path> out;
  for (const fs::path& folder : folders) {
    if (folder.is_absolute() && folder.native().find('\0') == std::string::npos) {
      out.push_back(folder.lexically_normal());
    }
  }
  return out;
}

// The canonical forms of the folders that exist now (links resolved).
std::vector<fs::path> canonical_folders(const std::vector<fs::path>& folders) {
  std::vector<fs::path> out;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    fs::path real = fs::canonical(folder, ec);
    if (!ec) out.push_back(std::move(real));
  }
  return out;
}

// Where the open descriptor really leads, as the kernel names it.
std::optional<fs::path> descriptor_path(int fd) {
  std::error_code ec;
  fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  if (ec || !real.is_absolute()) return std::nullopt;
  return real;
}

}  // namespace

std::optional<std::string_view> served_media_type(const fs::path& name) {
  std::string ext = name.extension().string();
  if (ext.size() < 2) return std::nullopt;
  ext.erase(0, 1);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const FileKind* kind = file_kind(ext);
  if (kind == nullptr || kind->media_type.empty()) return std::nullopt;
  return kind->media_type;
}

void FileScope::set(ServedFolders folders) {
  ServedFolders normal;
  normal.roots = normal_folders(folders.roots);
  if (!folders.data_folder.empty()) {
    std::error_code ec;
    fs::path data = fs::absolute(folders.data_folder, ec);
    if (!ec) normal.data_folder = data.lexically_normal();
  }
  for (const fs::path& sub : normal_folders(folders.data_served)) {
    // Only sub-folders of the data folder are taken as such.
    if (!normal.data_folder.empty() && path_within(sub, normal.data_folder)) normal.data_served.push_back(sub);
  }
  std::lock_guard lock(mutex_);
  folders_ = std::move(normal);
}

ServedFolders FileScope::copy() const {
  std::lock_guard lock(mutex_);
  return folders_;
}

std::optional<fs::path> FileScope::check_path(std::string_view text) const {
  if (text.empty() || text.front() != '/' || text.find('\0') != std::string_view::npos) return std::nullopt;
  const fs::path path(text);
  for (const fs::path& part : path) {
    if (part == "." || part == "..") return std::nullopt;
  }
  fs::path normal = path.lexically_normal();
  if (!normal.has_filename() || !served_media_type(normal.filename())) return std::nullopt;
  const ServedFolders folders = copy();
  if (!folders.data_folder.empty() && path_within(normal, folders.data_folder)) {
    if (within_any(normal, folders.data_served)) return normal;
    return std::nullopt;
  }
  if (within_any(normal, folders.roots)) return normal;
  return std::nullopt;
}

std::optional<OpenFile> FileScope::open(std::string_view text) const {
  const std::optional<fs::path> path = check_path(text);
  if (!path) return std::nullopt;
  std::optional<std::string_view> type = served_media_type(path->filename());
  if (!type) return std::nullopt;

  // Links are followed here: only the target's kind and place are judged.
  std::error_code ec;
  const fs::path target = fs::canonical(*path, ec);
  if (ec || in_system_folder(target) || !fs::is_regular_file(target, ec) || ec) return std::nullopt;

  // Non-blocking, so a FIFO swapped in meanwhile cannot stall the open; no
  // link is followed at this step, the target was resolved above.
  UniqueFd opened_fd(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
  if (!opened_fd.valid()) return std::nullopt;
  const int fd = opened_fd.get();
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  // The same tests on what was really opened: a folder on the way may have
  // been swapped for a link since the target was resolved.
  struct statfs where {};
  if (::fstatfs(fd, &where) != 0 || where.f_type == PROC_SUPER_MAGIC || where.f_type == SYSFS_MAGIC) {
    return std::nullopt;
  }
  const fs::path opened = descriptor_path(fd).value_or(target);
  if (in_system_folder(opened)) return std::nullopt;
  const ServedFolders folders = copy();
  const std::vector<fs::path> data = canonical_folders({folders.data_folder});
  if (within_any(opened, data) && !within_any(opened, canonical_folders(folders.data_served))) {
    return std::nullopt;
  }
  return OpenFile(std::move(opened_fd), static_cast<std::uint64_t>(info.st_size), *type);
}

}  // namespace tavro::shell
