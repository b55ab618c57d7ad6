// Name-level pieces of real folder paths (std::filesystem::path, bytes as
// the system gives them), kept real because the scanner still opens these
// folders. Text forms for records come from text::path_text (the record
// form, base/path_form.h), texts to read from text::readable_name; whether a path
// lies in a folder is base/path_within.h.
//
// Pure functions, safe from any thread.
#pragma once

#include <filesystem>
#include <vector>

namespace tavro::scan {

// The last name of the path, trailing separators ignored ("a/b/" gives "b");
// empty for "/" or "".
std::filesystem::path last_name(const std::filesystem::path& path);

// The path without its last name, trailing separators ignored ("a/b/" gives
// "a"); empty when there is no parent.
std::filesystem::path parent_folder(const std::filesystem::path& path);

// The names of the path, without the root and without empty names from
// doubled or trailing separators ("/a//b/" gives "a", "b").
std::vector<std::filesystem::path> path_names(const std::filesystem::path& path);

}  // namespace tavro::scan
