// The id of a scanned book: its folder in '/' form, and for a disc group
// the discs' parent, '|' and the lower-cased base name.
//
// Pure; safe from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "scan/book_sources.h"

namespace tavro::scan {

std::string book_id(const BookSource& source, const std::filesystem::path& folder);

// True for the id of a book made of disc folders.
bool is_disc_group_id(std::string_view id);

}  // namespace tavro::scan
