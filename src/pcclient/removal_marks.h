// RemovalMarks: what makes the removal of a downloaded book durable and all
// or nothing across a crash. A removal first leaves a mark on disk, and only
// then takes the book off the queue; once the download thread has let go of
// the book, its folder leaves the downloads in one rename, and only then is
// it deleted. The mark stands until the last removal of the book joined to
// it ends, and no longer: the thread takes no book of that id until then,
// so a mark never names a folder downloaded after its removal. So whenever
// the process is cut off, the book is either whole where it was, or out of
// the library for good: the next start (finish_interrupted_removals) moves
// away and deletes what a mark names, and takes its id off the saved queue,
// unless the book was asked for again during its removal. Everything lives
// in the folder ".removals" of the downloads folder, which no listing takes
// for a book (it holds no book.json):
//   <name>        the book whose folder has that name is being removed
//   <name>.again  and was asked for again meanwhile, so it stays queued
//   <name>.<n>    a book's folder moved here to be deleted
// Every mark is on the disk before its call returns.
//
// Nothing here is reached through a symbolic link: the removals folder is
// opened as a folder and everything in it is named relative to it, so a
// link or a file at its name is taken out of the way (the entry itself,
// never what a link points to: nothing but this folder belongs there), and
// a link inside it is deleted as a link.
//
// No locking: the download queue calls every member under its removal lock
// (download_queue.h); start-up runs before any of it.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/status.h"
#include "pcclient/client_config.h"

namespace tavro::pcclient {

inline constexpr char kRemovalsFolder[] = ".removals";

class RemovalMarks {
 public:
  RemovalMarks(std::filesystem::path downloads_folder, RemovalStepHook hook);

  // Marks the book of `id` as being removed, taking back a mark that it was
  // asked for again: the latest wish is the removal. When a removal of it
  // is marked already (this one joins it), that mark stands for both. The
  // system's text when a mark cannot be written or taken back.
  Status mark(std::string_view id);
  // Notes that the book being removed was asked for again; nothing when no
  // removal of it is marked. A failure is logged: the book is queued all
  // the same, and only a crash before its removal ends loses it.
  void mark_asked_again(std::string_view id);
  // Takes back both marks of the book: its last removal has ended.
  void unmark(std::string_view id);

  // Moves the book's folder out of the downloads in one rename, made
  // durable, and gives where it went; nothing when there is no folder (none
  // at all, or something else under its name, which stays). The system's
  // text when it cannot be moved: the book is then whole where it was.
  Result<std::optional<std::filesystem::path>> move_away(std::string_view id);

 private:
  const std::filesystem::path downloads_;
  const RemovalStepHook hook_;
  std::set<std::string> marked_;  // the folder names with a mark
};

// Deletes a folder that move_away moved, deepest entries first, never
// following a link; the first failure's text. What is left is deleted at
// the next start. Reads and writes no mark, so it needs no lock.
Status delete_moved_folder(const std::filesystem::path& moved, const RemovalStepHook& hook);

// What start-up found of the removals a process cut off.
struct CutOffRemovals {
  // The folder names of the books whose ids leave the saved queue: those
  // moved away and not asked for again.
  std::set<std::string> leave_queue;
  // Marked books whose folder could not be moved (the removals folder
  // cannot be used, say): left as they are, their marks kept, so a later
  // start ends their removal.
  std::set<std::string> unfinished;
};

// Start-up, before the queue is read and the downloads are listed: ends the
// removals that a process cut off left. Each marked book's folder is moved
// away; every moved folder is deleted (one that cannot be stays for the
// next start).
CutOffRemovals finish_interrupted_removals(const std::filesystem::path& downloads_folder);
// Then, once the queue without them is saved, every mark goes but those of
// `unfinished`.
void clear_removal_marks(const std::filesystem::path& downloads_folder, const std::set<std::string>& unfinished);

}  // namespace tavro::pcclient
