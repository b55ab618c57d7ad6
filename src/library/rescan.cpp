#include "library/rescan.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <source_location>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "base/path_form.h"
#include "base/system_folder.h"
#include "guard/guarded_thread.h"
#include "guard/panic.h"
#include "library/earlier_ids.h"
#include "library/import_positions.h"
#include "scan/known_cache.h"
#include "text/natural_order.h"
#include "text/windows_path.h"
#include "text/words.h"

namespace tavro::library {
namespace {

namespace fs = std::filesystem;

// What may be a library folder: an absolute path, free of NUL and of "." and
// ".." parts, naming an existing folder (a link that leads to one counts)
// that is neither the whole file system nor in the kernel's trees, before
// and after links are resolved. A relative folder would change meaning with
// the working folder; a NUL cuts the path short in every system call while
// the whole text would be stored; the file server refuses ".." parts, so the
// books under such a folder could never play.
bool is_folder(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  const fs::path folder = native_path(path);
  if (!folder.is_absolute() || in_system_folder(folder)) return false;
  for (const fs::path& part : folder) {
    if (part == "." || part == "..") return false;
  }
  std::error_code ec;
  const fs::path real = fs::canonical(folder, ec);
  if (ec || real == real.root_path() || in_system_folder(real)) return false;
  return fs::is_directory(real, ec);
}

// The same folder: the same text, or the same device and inode (another
// spelling of the path, or a link to the folder).
bool is_same_folder(const std::string& listed, const std::string& root) {
  if (listed == root) return true;
  struct stat a {};
  struct stat b {};
  return ::stat(native_path(listed).c_str(), &a) == 0 && ::stat(native_path(root).c_str(), &b) == 0 &&
         S_ISDIR(a.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool under_any_root(std::string_view path, const std::vector<std::string>& roots) {
  for (const std::string& root : roots) {
    if (lies_under_root(path, root)) return true;
  }
  return false;
}

std::string failure_text(std::string_view what) {
  std::string text = kRescanFailed;
  if (!what.empty()) {
    text += ": ";
    text += what;
  }
  return text;
}

// Leaves the state usable after a failure anywhere in the rescan: the lists
// stay as they were (or as far as the install got), `running` is cleared so
// that the next request starts a fresh rescan.
void record_failure(LibraryState& state, std::string_view what) noexcept {
  try {
    auto locked = state.lock();
    locked->scan.running = false;
    locked->scan.error = failure_text(what);
  } catch (...) {
    // Not even the lock could be had; nothing more can be done from here.
  }
}

// Steps that run under one holding of the lock, so no command ever sees a
// half-installed result.
void install(LibraryState::Locked& state, scan::ScanResult result) {
  std::vector<std::string> missing;
  for (const std::string& root : state->settings.roots) {
    if (!is_folder(root)) missing.push_back(root);
  }

  bool old_books_missing = false;
  if (!missing.empty()) {
    // An old book never doubles an id the scan produced (nor another kept
    // one); the folder is named as missing all the same.
    std::unordered_set<std::string> ids;
    for (const records::Book& b : result.books) ids.insert(b.id);
    for (records::Book& b : books_under_roots(state->books, missing)) {
      old_books_missing = true;
      if (ids.insert(b.id).second) result.books.push_back(std::move(b));
    }
    for (const auto& [key, facts] : state->known) {
      if (!result.known.contains(key) && under_any_root(key, missing)) result.known.emplace(key, facts);
    }
  }
  std::string error;
  if (old_books_missing) {
    error = kNotFoundRightNow;
    for (std::size_t i = 0; i < missing.size(); ++i) {
      if (i > 0) error += ", ";
      error += missing[i];
    }
  }

  state->books = std::move(result.books);
  state->known = std::move(result.known);
  // The person sees a library that was not saved, since it is rebuilt from
  // scratch at the next start; the known map is only a cache.
  if (const Status saved = store_library(state); !saved.ok()) {
    if (!error.empty()) error += "; ";
    error += kLibraryNotSaved;
    error += saved.message();
  }
  state->scan.error = std::move(error);
  store_known(state).ignore();
  if (move_places_to_current_ids(state->books, state->progress) > 0) store_progress(state).ignore();
  state->scan.imported = import_positions(state, false);
  state->scan.books = state->books.size();
  state->scan.running = false;
  ++state->scan.rev;
}

}  // namespace

scan::ScanResult scan_with_probe(const std::vector<std::string>& roots, const records::KnownMap& known,
                                 const scan::OnProgress& on_progress) {
  const scan::FileFacts facts = [&known](const std::filesystem::path& path, std::uint64_t size,
                                         std::uint64_t mtime) {
    return scan::known_or_probe(known, path, size, mtime);
  };
  return scan::scan_library(roots, facts, on_progress);
}

bool start_rescan(const std::shared_ptr<LibraryState>& state, ScanFunction scan) {
  RescanJob job;
  {
    auto locked = state->lock();
    if (locked->scan.running) return false;
    job.roots = locked->settings.roots;
    job.known = locked->known;
    locked->scan.running = true;
    locked->scan.file.clear();
    locked->scan.error.clear();
    locked->scan.done = 0;
    locked->scan.total = 0;
    locked->scan.imported = 0;
  }
  job.state = state;
  job.scan = scan ? std::move(scan) : ScanFunction(scan_with_probe);
  try {
    guard::start_guarded_thread("rescan", [job = std::move(job)]() mutable { rescan_thread(std::move(job)); })
        .detach();
  } catch (const std::exception& e) {
    record_failure(*state, e.what());
    return false;
  }
  return true;
}

void rescan_thread(RescanJob job) {
  LibraryState& state = *job.state;
  try {
    const scan::OnProgress progress = [&state](std::uint64_t done, std::uint64_t total, std::string_view file) {
      report_scan_progress(state, done, total, file);
    };
    for (;;) {
      std::vector<std::string> present;
      for (const std::string& root : job.roots) {
        if (is_folder(root)) present.push_back(root);
      }
      scan::ScanResult result = job.scan(present, job.known, progress);
      auto locked = state.lock();
      // A folder added or removed while this scan ran (its start request was
      // dropped, since this one runs) would otherwise be missing from the
      // library until some later rescan: scan again with today's folders.
      if (locked->settings.roots != job.roots) {
        job.roots = locked->settings.roots;
        job.known = locked->known;
        continue;
      }
      install(locked, std::move(result));
      break;
    }
  } catch (const std::exception& e) {
    guard::report_current_exception(std::source_location::current());
    record_failure(state, e.what());
  } catch (...) {
    guard::report_current_exception(std::source_location::current());
    record_failure(state, {});
  }
}

void report_scan_progress(LibraryState& state, std::uint64_t done, std::uint64_t total, std::string_view file_name) {
  auto locked = state.lock();
  locked->scan.done = done;
  locked->scan.total = total;
  locked->scan.file.assign(file_name);
}

bool lies_under_root(std::string_view path, std::string_view root) {
  // An empty root text names no folder at all.
  return !root.empty() && text::path_starts_with(path, root);
}

std::vector<records::Book> books_under_roots(const std::vector<records::Book>& books,
                                             const std::vector<std::string>& roots) {
  std::vector<records::Book> out;
  for (const records::Book& b : books) {
    if (under_any_root(b.dir, roots)) out.push_back(b);
  }
  return out;
}

Status add_library_root(const std::shared_ptr<LibraryState>& state, std::string_view path, ScanFunction scan) {
  const std::string root = folder_form(text::trim(path));
  if (!is_folder(root)) return Status::Fail(kFolderNotFound);
  // The folder is compared with the listed ones without the lock: it looks
  // at the disk.
  const std::vector<std::string> listed = state->lock()->settings.roots;
  const bool same_folder_listed = std::any_of(listed.begin(), listed.end(), [&root](const std::string& r) {
    return is_same_folder(r, root);
  });
  if (!same_folder_listed) {
    auto locked = state->lock();
    // Byte for byte: on Linux, names that differ in letter case are two
    // folders (one folder under two names is found by its inode above).
    if (std::find(locked->settings.roots.begin(), locked->settings.roots.end(), root) ==
        locked->settings.roots.end()) {
      locked->settings.roots.push_back(root);
      store_settings(locked).ignore();  // the folder is listed all the same
    }
  }
  start_rescan(state, std::move(scan));
  return Status::Ok();
}

}  // namespace tavro::library
