// find_book_file: which of a book's files a foreign position names. The
// other player may have seen the files under other letter cases, other
// folders or other extensions, so the match loosens step by step.
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/book.h"

namespace tavro::library {

// In order, the first file
//  1. whose rel equals `wanted` with ASCII letters compared case-blind;
//  2. else whose last rel segment equals `record_name`, the same way;
//  3. else whose lower-cased stem is longer than the wanted name's lower-cased
//     stem, begins with it, and does not go on with an ASCII digit there
//     ("chapter 1" finds "chapter 1 (part a)", never "chapter 10").
// `wanted` is the record's file name, or "<disc folder>/<file name>" for a
// book made of disc folders. An empty wanted stem finds nothing in step 3.
std::optional<std::size_t> find_book_file(const std::vector<records::BFile>& files,
                                          std::string_view wanted, std::string_view record_name);

}  // namespace tavro::library
