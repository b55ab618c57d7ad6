// The finished downloads as library books: each download folder with its
// "done" marker becomes a Book with the id "pc:<PC id>", its title, author,
// series and order from the PC's current list entry for that id (else from
// its book.json), its files at their paths inside the folder (an empty path
// for a name safe_join refuses), its chapters and duration from book.json,
// and as cover the first of cover.jpg, .png, .gif, .webp in the folder that
// is a file. The folder, file and cover paths are in their record form
// (base/path_form.h); each file's `rel` is the PC's name as it gave it. Nothing is cached: each call reads the folders afresh.
//
// Thread rules: any thread, with or without the LibraryState lock; only
// the list lock is taken, inside pc_book_list.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "pcbooks/pc_book.h"
#include "pcclient/downloaded_books.h"
#include "records/book.h"

namespace tavro::pcclient {

class PcClient;

inline constexpr std::string_view kPcIdPrefix = "pc:";

// Nothing for a download that is not finished.
std::optional<records::Book> pc_book_entry(const std::filesystem::path& data_folder, DownloadedBook downloaded,
                                           const std::vector<pcbooks::PcBook>& pc_books);

// Empty without a client.
std::vector<records::Book> pc_library_books(const PcClient* client);

}  // namespace tavro::pcclient
