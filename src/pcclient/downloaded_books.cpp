#include "pcclient/downloaded_books.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/errno_text.h"
#include "pcbooks/pc_book_json.h"
#include "pcclient/client_files.h"
#include "pcclient/download_folder.h"
#include "records/record_file.h"

namespace tavro::pcclient {
namespace fs = std::filesystem;
namespace {

// A listing that fails this many times in a row delivers nothing more.
constexpr int kFailuresInARow = 64;

class FolderListing {
 public:
  explicit FolderListing(const fs::path& folder) : folder_(folder), dir_(::opendir(folder.c_str())) {}
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;
  ~FolderListing() {
    if (dir_) ::closedir(dir_);
  }

  std::optional<Result<fs::path>> next() {
    while (dir_ && failures_ < kFailuresInARow) {
      errno = 0;
      const dirent* entry = ::readdir(dir_);
      if (!entry) {
        if (errno == 0) return std::nullopt;
        ++failures_;
        return Result<fs::path>(Error{io_error_text(errno)});
      }
      failures_ = 0;
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      return Result<fs::path>(folder_ / entry->d_name);
    }
    return std::nullopt;
  }

 private:
  const fs::path folder_;
  DIR* dir_;
  int failures_ = 0;
};

}  // namespace

std::vector<DownloadedBook> list_downloaded_from(const NextEntry& next) {
  std::vector<DownloadedBook> found;
  while (std::optional<Result<fs::path>> listed = next()) {
    if (!*listed) continue;  // an entry the listing could not give
    const fs::path& entry = **listed;
    // A folder whose book.json cannot be taken is no download: the worker
    // writes the file again when the book is fetched anew.
    std::optional<pcbooks::PcBook> book = records::load_record<pcbooks::PcBook>(
        entry / kBookFile, {.cap = kBookFileCap, .refused = records::Refused::kDrop}, pcbooks::parse_pc_book_text);
    if (!book) continue;
    std::error_code done_ec;
    const bool done = fs::is_regular_file(fs::status(entry / kDoneMarker, done_ec));
    found.push_back({std::move(*book), done});
  }
  return found;
}

std::vector<DownloadedBook> list_downloaded(const fs::path& data_folder) {
  FolderListing listing(data_folder / kDownloadsFolder);
  return list_downloaded_from([&] { return listing.next(); });
}

}  // namespace tavro::pcclient
