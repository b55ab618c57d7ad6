// The id of a scanned book: its folder in '/' form, and for a disc group
// the discs' parent, '|' and the lower-cased base name. A local path is in
// '/' form already: its record form, with any '\' kept as part of a name.
//
// Pure; safe from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "scan/book_sources.h"

namespace tavro::scan {

std::string book_id(const BookSource& source, const std::filesystem::path& folder);

// The id a book with this id and folder (`dir`, its record form) had while
// every '\' of the folder was read as '/', as on Windows: the same as `id`
// unless the folder's path holds a '\'. Places stored under that id belong
// to the book when no other book has it now (library/earlier_ids.h).
std::string earlier_book_id(std::string_view id, std::string_view dir);

// True for the id of a book made of disc folders.
bool is_disc_group_id(std::string_view id);

}  // namespace tavro::scan
