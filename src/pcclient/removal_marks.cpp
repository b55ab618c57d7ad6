#include "pcclient/removal_marks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/errno_text.h"
#include "base/failure_log.h"
#include "base/part_file.h"
#include "base/unique_fd.h"
#include "pcclient/download_folder.h"

namespace tavro::pcclient {
namespace fs = std::filesystem;
namespace {

constexpr char kAgainSuffix[] = ".again";
// Moved folders of one book that may wait in the removals folder at once:
// each is a removal whose delete failed. Bounds the search for a free name.
constexpr int kMovedNamesCap = 1000;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

int step(const RemovalStepHook& hook, std::string_view name, const fs::path& path) {
  return hook ? hook(name, path) : 0;
}

Status io_failure(int err) { return Status::Fail(io_error_text(err)); }

// The removals folder, opened as a folder and never through a link, in
// `folder`. Whatever else stands at its name (a link, a file) is unlinked
// first: the entry alone, never what a link points to. With `make`, the
// folder is made (and its entry made durable) when missing; without, a
// missing folder gives ENOENT. 0 or the errno.
int open_removals(const fs::path& downloads, bool make, UniqueFd& folder) {
  const fs::path removals = downloads / kRemovalsFolder;
  // At most: unlink what is in the way, make the folder, open it.
  for (int tries = 0; tries < 3; ++tries) {
    folder.reset(::open(removals.c_str(), kFolderFlags));
    if (folder.valid()) return 0;
    const int err = errno;
    if (err == ELOOP || err == ENOTDIR) {
      if (::unlink(removals.c_str()) != 0 && errno != ENOENT) return errno;
      sync_folder(downloads);
    } else if (err != ENOENT || !make) {
      return err;
    } else {
      std::error_code ec;
      const bool made_downloads = !fs::exists(downloads, ec);
      fs::create_directories(downloads, ec);
      if (ec) return ec.value();
      if (::mkdir(removals.c_str(), 0755) != 0 && errno != EEXIST) return errno;
      sync_folder(downloads);
      if (made_downloads) sync_folder(downloads.parent_path());
    }
  }
  return ELOOP;  // the entry keeps changing under us
}

// An empty file in `folder`, on the disk with its name when this returns.
int write_mark(int folder, const std::string& name) {
  const UniqueFd fd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.valid()) return errno;
  if (::fsync(fd.get()) != 0) return errno;
  ::fsync(folder);
  return 0;
}

// Takes back a mark: 0 when it was there and is gone, ENOENT when there was
// none, else the errno.
int delete_mark(int folder, const std::string& name) { return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno; }

bool failed(int err) { return err != 0 && err != ENOENT; }

void log_mark_failure(const char* what, int err) { log_failure(what, io_failure(err)); }

// The entries of an open folder, each with whether it is a folder itself
// (links are not), or the errno that stopped the listing.
int list_entries(int folder, std::vector<std::pair<std::string, bool>>& entries) {
  const int copy = ::dup(folder);  // closedir closes what it reads
  if (copy < 0) return errno;
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    const int err = errno;
    ::close(copy);
    return err;
  }
  ::rewinddir(dir);
  int err = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      err = errno;
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool is_folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      is_folder = ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    }
    entries.emplace_back(name, is_folder);
  }
  ::closedir(dir);
  return err;
}

// Deletes `name` in `folder` and, for a folder, everything in it, deepest
// first, never following a link; stops at the first failure and gives its
// errno. `path` names it for the hook.
int delete_tree_at(int folder, const std::string& name, const fs::path& path, const RemovalStepHook& hook) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  const bool is_folder = S_ISDIR(st.st_mode);
  if (is_folder) {
    const UniqueFd inner(::openat(folder, name.c_str(), kFolderFlags));
    if (!inner.valid()) return errno;
    std::vector<std::pair<std::string, bool>> entries;
    if (const int err = list_entries(inner.get(), entries)) return err;
    for (const auto& entry : entries) {
      if (const int err = delete_tree_at(inner.get(), entry.first, path / entry.first, hook)) return err;
    }
  }
  if (const int err = step(hook, "delete", path)) return err;
  if (::unlinkat(folder, name.c_str(), is_folder ? AT_REMOVEDIR : 0) != 0) return errno;
  return 0;
}

// Moves downloads/<name> into the removals folder as <name>.<n>, the first
// n free. Nothing when there is no folder of that name. Any failure to
// tell whether a name is free fails the move.
Result<std::optional<fs::path>> move_folder(const fs::path& downloads, const std::string& name,
                                            const RemovalStepHook& hook) {
  const fs::path folder = downloads / name;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::optional<fs::path>();
  UniqueFd removals;
  if (const int err = open_removals(downloads, true, removals)) return Error{io_error_text(err)};
  std::string moved;
  for (int n = 1; n <= kMovedNamesCap && moved.empty(); ++n) {
    std::string candidate = name + "." + std::to_string(n);
    if (::fstatat(removals.get(), candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (errno != ENOENT) return Error{io_error_text(errno)};
    moved = std::move(candidate);
  }
  if (moved.empty()) return Error{io_error_text(EEXIST)};
  if (const int err = step(hook, "move", folder)) return Error{io_error_text(err)};
  if (::renameat(AT_FDCWD, folder.c_str(), removals.get(), moved.c_str()) != 0) return Error{io_error_text(errno)};
  sync_folder(downloads);
  ::fsync(removals.get());
  return std::optional<fs::path>(downloads / kRemovalsFolder / moved);
}

bool is_folder_name(std::string_view name) {
  if (name.size() != 16) return false;
  for (char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

RemovalMarks::RemovalMarks(fs::path downloads_folder, RemovalStepHook hook)
    : downloads_(std::move(downloads_folder)), hook_(std::move(hook)) {}

Status RemovalMarks::mark(std::string_view id) {
  const std::string name = book_folder_name(id);
  UniqueFd removals;
  if (const int err = open_removals(downloads_, true, removals)) return io_failure(err);
  // Asked for again before, removed now: the latest wish is the removal.
  // Taken back first, so a new mark never stands beside the old wish.
  const int again = delete_mark(removals.get(), name + kAgainSuffix);
  if (failed(again)) return io_failure(again);
  if (again == 0) ::fsync(removals.get());  // only when there was one to take back
  // Joined to a removal under way: its mark stands until the last removal
  // joined to it ends.
  if (marked_.contains(name)) return Status::Ok();
  if (const int err = write_mark(removals.get(), name)) return io_failure(err);
  marked_.insert(name);
  return Status::Ok();
}

void RemovalMarks::mark_asked_again(std::string_view id) {
  const std::string name = book_folder_name(id);
  if (!marked_.contains(name)) return;
  UniqueFd removals;
  int err = open_removals(downloads_, false, removals);
  if (err == 0) err = write_mark(removals.get(), name + kAgainSuffix);
  if (err != 0) log_mark_failure("could not note that a book being removed was asked for again", err);
}

void RemovalMarks::unmark(std::string_view id) {
  const std::string name = book_folder_name(id);
  if (marked_.erase(name) == 0) return;
  UniqueFd removals;
  if (const int err = open_removals(downloads_, false, removals)) {
    if (err != ENOENT) log_mark_failure("could not take back a removal's marks", err);
    return;
  }
  // The mark first, made durable: a mark that asks for the book again
  // never stands alone.
  if (const int err = delete_mark(removals.get(), name); failed(err)) {
    log_mark_failure("could not take back a removal's mark", err);
  }
  ::fsync(removals.get());
  if (const int err = delete_mark(removals.get(), name + kAgainSuffix); failed(err)) {
    log_mark_failure("could not take back a removal's mark", err);
  }
}

Result<std::optional<fs::path>> RemovalMarks::move_away(std::string_view id) {
  return move_folder(downloads_, book_folder_name(id), hook_);
}

Status delete_moved_folder(const fs::path& moved, const RemovalStepHook& hook) {
  UniqueFd removals;
  if (const int err = open_removals(moved.parent_path().parent_path(), false, removals)) return io_failure(err);
  if (const int err = delete_tree_at(removals.get(), moved.filename().string(), moved, hook)) return io_failure(err);
  return Status::Ok();
}

CutOffRemovals finish_interrupted_removals(const fs::path& downloads_folder) {
  CutOffRemovals found;
  UniqueFd removals;
  if (open_removals(downloads_folder, false, removals) != 0) return found;  // none, or nothing to go on
  std::vector<std::pair<std::string, bool>> entries;
  list_entries(removals.get(), entries);  // what cannot be listed waits for a later start
  std::set<std::string> marks;
  for (const auto& [name, folder] : entries) {
    if (!folder) marks.insert(name);
  }
  for (const std::string& name : marks) {
    if (!is_folder_name(name)) continue;
    if (!move_folder(downloads_folder, name, {}).ok()) {
      found.unfinished.insert(name);
      continue;
    }
    if (!marks.contains(name + kAgainSuffix)) found.leave_queue.insert(name);
  }
  entries.clear();
  list_entries(removals.get(), entries);
  for (const auto& [name, folder] : entries) {
    // What fails is tried at the next start.
    if (folder) delete_tree_at(removals.get(), name, downloads_folder / kRemovalsFolder / name, {});
  }
  return found;
}

void clear_removal_marks(const fs::path& downloads_folder, const std::set<std::string>& unfinished) {
  UniqueFd removals;
  if (open_removals(downloads_folder, false, removals) != 0) return;
  std::vector<std::pair<std::string, bool>> entries;
  list_entries(removals.get(), entries);
  const auto kept = [&](const std::string& name) {
    const std::string book = name.ends_with(kAgainSuffix) ? name.substr(0, name.size() - std::strlen(kAgainSuffix))
                                                          : name;
    return unfinished.contains(book);
  };
  // The marks of removal before those of asking again, each set made
  // durable: a mark that asks for a book again never stands alone.
  for (const bool again : {false, true}) {
    bool deleted = false;
    for (const auto& [name, folder] : entries) {
      if (folder || name.ends_with(kAgainSuffix) != again || kept(name)) continue;
      if (const int err = delete_mark(removals.get(), name); failed(err)) {
        log_mark_failure("could not delete a removal's mark", err);
      }
      deleted = true;
    }
    if (deleted) ::fsync(removals.get());
  }
}

}  // namespace tavro::pcclient
