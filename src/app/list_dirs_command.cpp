/*
 * Lists the sub-folders of one folder, each with counts of the audio files and folders directly
 * inside it, and writes them as JSON records for the list_dirs command. list_dirs opens the folder
 * in native form and skips entries whose name starts with a dot or is "Android". It keeps only
 * folders and counts each one's contents through count_contents, then sorts by readable name.
 * write_folder_entries encodes the result through the kFolderEntry codec, and list_dirs_command
 * joins the two, turning a failed listing into an error outcome.
 */
#include "app/list_dirs_command.h"

#include <filesystem>

#include "base/path_form.h"
#include "json/record_codec.h"
#include "media/audio_file.h"
#include "text/natural_order.h"
#include "text/readable_name.h"
#include "text/unicode.h"
#include "text/windows_path.h"

namespace tavro::app {
namespace fs = std::filesystem;
namespace {

// Each field binds one FolderEntry member to its JSON key; write_folder_entries encodes every
// entry through this table.
constexpr json::Field<FolderEntry> kFolderEntryFields[] = {
    json::text<&FolderEntry::path>("path"),
    json::text<&FolderEntry::name>("name"),
    json::uint<&FolderEntry::audio>("audio"),
    json::uint<&FolderEntry::dirs>("dirs"),
};
constexpr json::Codec<FolderEntry> kFolderEntry{"struct FolderEntry", kFolderEntryFields, 0};

// fs::status follows symbolic links, so a link to a folder counts as a folder; any error, such as
// a missing entry or a broken link, leaves a status that is not a directory, and the answer is
// false.
bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(fs::status(path, ec));
}

// Counts over the first entries only: a huge folder costs a bounded number
// of lookups. A folder that cannot be listed counts nothing.
void count_contents(const fs::path& folder, FolderEntry& entry) {
  std::error_code ec;
  // If the folder cannot be opened, ec is set, the loop never runs and both counts stay zero.
  fs::directory_iterator it(folder, ec);
  std::size_t examined = 0;
  // An error while stepping also ends the loop and keeps the counts made so far; with 6000
  // entries, only the first 5000 in the directory's own order are looked at.
  for (; !ec && it != fs::directory_iterator() && examined < kMaxCountedEntries; it.increment(ec)) {
    ++examined;
    const fs::path& inner = it->path();
    if (is_folder(inner)) {
      ++entry.dirs;
    } else if (media::is_audio_file(inner)) {
      ++entry.audio;
    }
  }
}

}  // namespace

Result<std::vector<FolderEntry>> list_dirs(std::string_view path) {
  std::vector<FolderEntry> out;
  // The sub-folders' paths in the form a library folder is kept in.
  const fs::path folder = native_path(folder_form(path));
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // Only a failure to open the top folder is reported; a later stepping error just ends the
  // listing below.
  if (ec) return Error{ec.message()};
  // A stepping error stops the walk, and the sub-folders found so far are still sorted and
  // returned.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    // The test is on the raw file name and is exact, so "android" or "Android2" are still listed.
    if (name.starts_with('.') || name == "Android") continue;
    fs::path sub = folder / it->path().filename();
    // Files and broken links are dropped here; a link to a folder stays in the listing.
    if (!is_folder(sub)) continue;
    FolderEntry entry;
    // The stored path goes back through path_form, while the shown name is readable_name of the
    // raw file name.
    entry.path = path_form(sub);
    entry.name = text::readable_name(name);
    count_contents(sub, entry);
    out.push_back(std::move(entry));
  }
  // The sort is stable, so entries whose names compare equal keep the order the directory gave
  // them.
  text::stable_sort_natural(out, [](const FolderEntry& e) -> const std::string& { return e.name; });
  return out;
}

std::string write_folder_entries(const std::vector<FolderEntry>& entries) {
  json::Writer w;
  json::write_records(w, kFolderEntry, entries);
  return w.take();
}

Outcome list_dirs_command(const CommandEnv&, const Args& args) {
  Result<std::vector<FolderEntry>> listing = list_dirs(args.text(0));
  if (!listing.ok()) return Outcome::error(listing.error().message);
  return Outcome::value(write_folder_entries(*listing));
}

}  // namespace tavro::app
