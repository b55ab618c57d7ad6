// list_downloaded: every download folder under <data folder>/pcbooks read
// back afresh, in the order the folder lists them: the PcBook of its
// book.json and whether its "done" marker is there. A folder without a
// readable, well-formed book.json (one record and nothing after it but white
// space) is left out, and so is an entry that the listing fails to deliver:
// the listing goes on with the next. Nothing is reported or written.
// No locks; safe from any thread. A folder being written at the same time
// may be caught half-way and then left out of this one listing.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "base/status.h"
#include "pcbooks/pc_book.h"

namespace tavro::pcclient {

struct DownloadedBook {
  pcbooks::PcBook book;
  bool done = false;  // "done" is a file (links followed) in the folder where the book was found
  bool operator==(const DownloadedBook&) const = default;
};

std::vector<DownloadedBook> list_downloaded(const std::filesystem::path& data_folder);

// The same over a listing of the download folders: `next` gives the path of
// the next entry, an error for an entry it failed to deliver, or nothing at
// its end.
using NextEntry = std::function<std::optional<Result<std::filesystem::path>>()>;
std::vector<DownloadedBook> list_downloaded_from(const NextEntry& next);

}  // namespace tavro::pcclient
