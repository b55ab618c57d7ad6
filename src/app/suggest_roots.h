#pragma once
// Library folders worth offering on a first start: common audiobook folders
// on the first drives and under the home folder. The candidate list is a pure
// function of the drives, the home folder and the path separator, so the
// drive-letter layout is testable on systems without drive letters.
// Thread rules: pure functions, except `existing_folders` and
// `suggested_roots`, which read the file system (and the environment).

#include <string>
#include <string_view>
#include <vector>

namespace tavro::app {

// For each drive letter, "<d>:<sep><name>" for the four folder names; then the
// four home folders "<home><sep><sub>". An empty home gives texts that begin
// with the separator, i.e. folders at the root.
std::vector<std::string> root_candidates(std::string_view drives, std::string_view home, char separator);

// The candidates that exist as folders (links followed), in order, each kept
// only once when ASCII letters are compared without case.
std::vector<std::string> existing_folders(const std::vector<std::string>& candidates);

// USERPROFILE when set and valid UTF-8, else HOME under the same test, else "".
std::string home_folder();

// This system's suggestions: no drive letters, '/' as the separator.
std::vector<std::string> suggested_roots();

}  // namespace tavro::app
