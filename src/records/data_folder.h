// data_folder: where the program keeps its data files:
// $XDG_DATA_HOME/<identifier> (base/product.h), with ~/.local/share in place of an unset,
// empty or relative XDG_DATA_HOME, and "." when no home can be found. A
// relative HOME is refused: it would put the data, the PC link's credential
// among them, into whatever folder the program was started in.
// Reads the environment; call it once at start, before threads begin.
//
// Each record's text is parse_*/write_*, and its file in the data folder
// load_*/store_*; every load_* goes through load_record (record_file.h),
// whose policy (read cap, refused copy kept or not, its mode) is written in
// the call. Every file is optional: a missing, unreadable or refused
// one loads as its empty value, and the next store overwrites it. A refused
// file whose content nothing else can give back is first copied aside as
// "<name>.bad" (refused_file.h):
//   - settings.json: the library folders the person chose;
//   - progress.json: where the person is in every book;
//   - pc.json (the PC client's): the link to the PC and its credential.
// No copy is kept of the files the program rebuilds by itself:
// library.json and known.json (a rescan of the library folders), nor of
// the PC client's book list (the PC sends it again) and download queue
// (books to pick again from that list).
#pragma once

#include <filesystem>

#include "base/product.h"
#include "base/status.h"

namespace tavro::records {

inline constexpr char kLibraryFile[] = "library.json";
inline constexpr char kKnownFile[] = "known.json";

Result<std::filesystem::path> data_folder();
// The same rule over given values (nullptr for unset), for tests.
Result<std::filesystem::path> data_folder_from(const char* xdg_data_home, const char* home);
// data_folder(), or, when it is refused, the reason on standard error and
// the end of the process with status 1: nothing can be kept anywhere.
std::filesystem::path data_folder_or_exit();

// Creates the folder with its parents. A folder made here is for its owner
// alone (0700), since it will hold the PC link's credential; one that
// already exists keeps its rights.
void create_data_folder(const std::filesystem::path& folder);

}  // namespace tavro::records
