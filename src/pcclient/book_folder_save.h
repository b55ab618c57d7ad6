// save_in_book_folder: replaces one of a download folder's own files
// (book.json, the cover, the done marker) as a whole or leaves it alone,
// through the atomic save (base/atomic_save.h). The bytes go first to the
// file's part-file name, ".<name>.part" beside it, which safe_join refuses
// for every file of the PC's, so no book file can be the temporary file
// that is truncated and renamed; a symbolic link at that name fails the
// save, and one at the file's own name is replaced, so no link planted in
// the folder carries the bytes elsewhere. A failed save leaves no part file.
// The error text is the I/O error's, " (os error N)" included.
// No locking; the download thread alone writes a book's folder.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/status.h"

namespace tavro::pcclient {

Status save_in_book_folder(const std::filesystem::path& target, std::string_view bytes);

}  // namespace tavro::pcclient
