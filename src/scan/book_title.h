// The title and the author of a book: tags where they say something, the
// folder name where they do not.
//
// Pure functions; safe from any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "records/known.h"

namespace tavro::scan {

// `name` is the book's folder name (or its disc base); `knowns` are in step
// with the book's files.
std::string book_title(std::string_view name, const std::vector<records::Known>& knowns);

// `paths` are the book's audio files, in step with `knowns`.
std::string book_author(std::string_view name, const std::vector<std::filesystem::path>& paths,
                        const std::vector<records::Known>& knowns);

}  // namespace tavro::scan
