#include "pcclient/removal_marks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "base/errno_text.h"
#include "base/part_file.h"
#include "base/unique_fd.h"
#include "pcclient/download_folder.h"

namespace tavro::pcclient {
namespace fs = std::filesystem;
namespace {

constexpr char kAgainSuffix[] = ".again";

int step(const RemovalStepHook& hook, std::string_view name, const fs::path& path) {
  return hook ? hook(name, path) : 0;
}

// The removals folder, made (and its entry made durable) when missing.
int make_removals_folder(const fs::path& downloads) {
  const fs::path removals = downloads / kRemovalsFolder;
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(removals, ec))) return 0;
  const bool made_downloads = !fs::exists(downloads, ec);
  fs::create_directories(removals, ec);
  if (ec) return ec.value();
  sync_folder(downloads);
  if (made_downloads) sync_folder(downloads.parent_path());
  return 0;
}

// An empty file, on the disk with its name when this returns.
int write_mark(const fs::path& file) {
  const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.valid()) return errno;
  if (::fsync(fd.get()) != 0) return errno;
  sync_folder(file.parent_path());
  return 0;
}

void delete_mark(const fs::path& file) {
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
    std::fprintf(stderr, "could not delete %s: %s\n", file.c_str(), io_error_text(errno).c_str());
  }
}

// Moves downloads/<name> into the removals folder as <name>.<n>, the first
// n free. Nothing when there is no folder of that name.
Result<std::optional<fs::path>> move_folder(const fs::path& downloads, const std::string& name,
                                            const RemovalStepHook& hook) {
  const fs::path folder = downloads / name;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::optional<fs::path>();
  if (const int err = make_removals_folder(downloads)) return Error{io_error_text(err)};
  fs::path moved;
  for (int n = 1;; ++n) {
    moved = downloads / kRemovalsFolder / (name + "." + std::to_string(n));
    if (::lstat(moved.c_str(), &st) != 0 && errno == ENOENT) break;
  }
  if (const int err = step(hook, "move", folder)) return Error{io_error_text(err)};
  if (::rename(folder.c_str(), moved.c_str()) != 0) return Error{io_error_text(errno)};
  sync_folder(downloads);
  sync_folder(moved.parent_path());
  return std::optional<fs::path>(moved);
}

// Deletes `path` and, for a folder, everything in it, deepest first; stops
// at the first failure and gives its errno.
int delete_tree(const fs::path& path, const RemovalStepHook& hook) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  const bool folder = S_ISDIR(st.st_mode);
  if (folder) {
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    if (ec) return ec.value();
    for (const fs::path& entry : entries) {
      if (const int err = delete_tree(entry, hook)) return err;
    }
  }
  if (const int err = step(hook, "delete", path)) return err;
  if ((folder ? ::rmdir(path.c_str()) : ::unlink(path.c_str())) != 0) return errno;
  return 0;
}

bool is_folder_name(std::string_view name) {
  if (name.size() != 16) return false;
  for (char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The names in the removals folder, each with whether it is a folder.
std::vector<std::pair<std::string, bool>> removals_entries(const fs::path& downloads) {
  std::vector<std::pair<std::string, bool>> found;
  std::error_code ec;
  for (fs::directory_iterator it(downloads / kRemovalsFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind_ec;
    found.emplace_back(it->path().filename().string(), it->is_directory(kind_ec) && !it->is_symlink(kind_ec));
  }
  return found;
}

}  // namespace

RemovalMarks::RemovalMarks(fs::path downloads_folder, RemovalStepHook hook)
    : downloads_(std::move(downloads_folder)), hook_(std::move(hook)) {}

Status RemovalMarks::mark(std::string_view id) {
  const std::string name = book_folder_name(id);
  if (const int err = make_removals_folder(downloads_)) return Status::Fail(io_error_text(err));
  // Asked for again before, removed now: the latest wish is the removal.
  // Taken back first, so the new mark never stands beside the old wish.
  delete_mark(removals() / (name + kAgainSuffix));
  sync_folder(removals());
  if (const int err = write_mark(removals() / name)) return Status::Fail(io_error_text(err));
  marked_.insert(name);
  return Status::Ok();
}

void RemovalMarks::mark_asked_again(std::string_view id) {
  const std::string name = book_folder_name(id);
  if (!marked_.contains(name)) return;
  if (const int err = write_mark(removals() / (name + kAgainSuffix))) {
    std::fprintf(stderr, "could not note that a book being removed was asked for again: %s\n",
                 io_error_text(err).c_str());
  }
}

void RemovalMarks::unmark(std::string_view id) {
  const std::string name = book_folder_name(id);
  if (marked_.erase(name) == 0) return;
  // The mark first, made durable: a mark that asks for the book again
  // never stands alone.
  delete_mark(removals() / name);
  sync_folder(removals());
  delete_mark(removals() / (name + kAgainSuffix));
}

Result<std::optional<fs::path>> RemovalMarks::move_away(std::string_view id) {
  return move_folder(downloads_, book_folder_name(id), hook_);
}

Status RemovalMarks::delete_moved(const fs::path& moved) {
  if (const int err = delete_tree(moved, hook_)) return Status::Fail(io_error_text(err));
  return Status::Ok();
}

std::set<std::string> finish_interrupted_removals(const fs::path& downloads_folder) {
  std::set<std::string> names;
  for (const auto& [name, folder] : removals_entries(downloads_folder)) {
    if (!folder) names.insert(name);
  }
  std::set<std::string> leave_queue;
  for (const std::string& name : names) {
    if (!is_folder_name(name)) continue;
    // A folder that cannot be moved is whole where it was: it stays.
    if (!move_folder(downloads_folder, name, {}).ok()) continue;
    if (!names.contains(name + kAgainSuffix)) leave_queue.insert(name);
  }
  for (const auto& [name, folder] : removals_entries(downloads_folder)) {
    if (folder) delete_tree(downloads_folder / kRemovalsFolder / name, {});  // what fails is tried at the next start
  }
  return leave_queue;
}

void clear_removal_marks(const fs::path& downloads_folder) {
  const fs::path removals = downloads_folder / kRemovalsFolder;
  const auto entries = removals_entries(downloads_folder);
  // The marks of removal before those of asking again, each set made
  // durable: a mark that asks for a book again never stands alone.
  for (const bool again : {false, true}) {
    bool deleted = false;
    for (const auto& [name, folder] : entries) {
      if (folder || name.ends_with(kAgainSuffix) != again) continue;
      delete_mark(removals / name);
      deleted = true;
    }
    if (deleted) sync_folder(removals);
  }
}

}  // namespace tavro::pcclient
