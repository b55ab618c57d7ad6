// The rescan: rebuilds the book list and the known map of the LibraryState
// from the library folders on a thread of its own, while commands keep
// working on the old lists, then installs the new ones in one locked step,
// keeping the books of folders that are missing right now (an unplugged
// drive), moves places stored under a book's earlier id to its id
// (library/earlier_ids.h), and takes foreign places over.
//
// Thread rules: start_rescan and add_library_root hold the state's lock only
// for their bookkeeping. The rescan thread scans without the lock, takes it
// for a moment at each progress report, and holds it for the whole install
// (saves and import included). At most one rescan runs; a start request
// while one runs is dropped, but a rescan whose library folders changed while
// it scanned scans again with the new ones before it installs. The thread is detached and never joined; it
// keeps the state alive through its shared_ptr. Nothing it throws leaves
// the thread: a failure clears `running` and is reported in `error`, and
// the next start_rescan runs normally.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/library_state.h"
#include "records/book.h"
#include "records/known.h"
#include "scan/scan_library.h"

namespace tavro::library {

inline constexpr char kFolderNotFound[] = "That folder wasn't found";
inline constexpr char kNotFoundRightNow[] = "Not found right now: ";
inline constexpr char kRescanFailed[] = "Rescan failed";
// Followed by the reason; after the missing folders' text, and "; ", if any.
inline constexpr char kLibraryNotSaved[] = "The library could not be saved: ";

// The scan a rescan runs: the present roots and the copied known map in,
// the sorted book list and the new known map out. Runs on the rescan thread
// without the lock; `known` lives for the whole call. May throw.
using ScanFunction = std::function<scan::ScanResult(
    const std::vector<std::string>& roots, const records::KnownMap& known, const scan::OnProgress& on_progress)>;

// The real scan: scan_library, with known_or_probe over `known` as the way
// to each file's facts.
scan::ScanResult scan_with_probe(const std::vector<std::string>& roots, const records::KnownMap& known,
                                 const scan::OnProgress& on_progress);

// What the rescan thread receives, copied under the lock at the start.
struct RescanJob {
  std::vector<std::string> roots;
  records::KnownMap known;
  std::shared_ptr<LibraryState> state;
  ScanFunction scan;
};

// Starts the rescan thread unless a rescan runs; true when one was started.
// An empty `scan` means scan_with_probe.
bool start_rescan(const std::shared_ptr<LibraryState>& state, ScanFunction scan = {});

// The thread body. Never throws.
void rescan_thread(RescanJob job);

// Sets done, total and file under the lock.
void report_scan_progress(LibraryState& state, std::uint64_t done, std::uint64_t total, std::string_view file_name);

// True when `path` is the folder `root` or lies inside it, by the rule for
// path texts (text::path_starts_with): component by component, so
// D:\Audio does not cover D:\Audiobooks. An empty root covers nothing.
bool lies_under_root(std::string_view path, std::string_view root);

// Copies of the books whose folder lies under one of `roots`, in list order.
std::vector<records::Book> books_under_roots(const std::vector<records::Book>& books,
                                             const std::vector<std::string>& roots);

// Adds a library folder (white space trimmed, kept in its folder_form:
// base/path_form.h; a listed entry that is the same folder, by its text or
// by device and inode, whatever the spelling or link that leads to it,
// counts as already there and is kept as it was; a folder inside a listed
// one, or holding one, is added, and the scan gives its books once), saves
// settings.json when it was added, and starts a rescan either way. Fails
// with kFolderNotFound, and changes nothing, when the trimmed text is not a
// library folder: an absolute path without NUL or "." and ".." parts that
// names an existing folder, neither "/" nor in /proc, /sys or /dev (links
// resolved). Roots that fail the same test at a rescan count as missing.
Status add_library_root(const std::shared_ptr<LibraryState>& state, std::string_view path, ScanFunction scan = {});

}  // namespace tavro::library
