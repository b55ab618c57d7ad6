#include "shell/file_scope.h"

namespace tavro::shell {

namespace fs = std::filesystem;

void FileScope::set_folders(std::vector<fs::path> folders) {
  std::lock_guard lock(mutex_);
  folders_ = std::move(folders);
}

void FileScope::add_folder(fs::path folder) {
  std::lock_guard lock(mutex_);
  folders_.push_back(std::move(folder));
}

std::optional<fs::path> FileScope::resolve(std::string_view absolute_path) const {
  if (absolute_path.empty() || absolute_path.front() != '/') return std::nullopt;
  if (absolute_path.find('\0') != std::string_view::npos) return std::nullopt;
  std::error_code ec;
  fs::path file = fs::canonical(fs::path(absolute_path), ec);
  if (ec) return std::nullopt;
  if (!fs::is_regular_file(file, ec) || ec) return std::nullopt;
  std::vector<fs::path> folders;
  {
    std::lock_guard lock(mutex_);
    folders = folders_;
  }
  for (const fs::path& folder : folders) {
    std::error_code fec;
    fs::path root = fs::canonical(folder, fec);
    if (fec) continue;
    if (path_within(file, root)) return file;
  }
  return std::nullopt;
}

}  // namespace tavro::shell
