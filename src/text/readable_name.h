// The text a person reads for a file or folder name, which on this system is
// any string of bytes: the name itself when it is UTF-8, and otherwise each
// byte that is not part of a UTF-8 character read as Windows-1252, the code
// page older Windows archives and rips were named in (Latin-1 reads the same
// for every letter). Only the five bytes Windows-1252 leaves undefined read
// as U+FFFD. Control characters (C0, DEL, C1) read as a blank each.
//
// For titles, authors, chapter names, sorting and matching; never for
// finding the file again, which is what base/path_form.h is for: two names
// may read the same ("Caf\xE9" and "Café").
//
// Pure functions; safe from any thread.
#pragma once

#include <concepts>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavro::text {

std::string readable_name(std::string_view bytes);
// A template, so that a std::string or a literal takes the overload above
// instead of being ambiguous.
template <class P>
  requires std::same_as<P, std::filesystem::path>
std::string readable_name(const P& path) {
  return readable_name(std::string_view(path.native()));
}

}  // namespace tavro::text
