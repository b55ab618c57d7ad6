#include "pcclient/downloaded_books.h"

#include <system_error>

#include "pcbooks/pc_book_json.h"
#include "pcclient/client_files.h"
#include "pcclient/download_folder.h"
#include "base/file_bytes.h"

namespace tavro::pcclient {
namespace fs = std::filesystem;

std::vector<DownloadedBook> list_downloaded(const fs::path& data_folder) {
  std::vector<DownloadedBook> found;
  std::error_code ec;
  for (fs::directory_iterator it(data_folder / kDownloadsFolder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const fs::path& entry = it->path();
    std::optional<std::string> bytes = tavro::read_file_bytes(entry / kBookFile, kBookFileCap);
    if (!bytes) continue;
    Result<pcbooks::PcBook> book = pcbooks::read_pc_book_text(*bytes);
    if (!book) continue;
    std::error_code done_ec;
    const bool done = fs::is_regular_file(fs::status(entry / kDoneMarker, done_ec));
    found.push_back({std::move(book).value(), done});
  }
  return found;
}

}  // namespace tavro::pcclient
