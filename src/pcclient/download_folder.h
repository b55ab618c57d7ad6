// The layout of the books downloaded from the PC. Each book lives in
// <data folder>/pcbooks/<16 lower-case hex digits of the FNV-1a 64 hash of
// its PC id>, holding book.json (its PcBook), cover.<jpg|png|gif|webp>, its
// files at their safe_join paths (each received as ".<name>.part" beside
// its target), and the empty marker "done", written last. The same 16
// digits name the book's pictures in the PC cover cache, "pccovers".
//
// The PC names the files, so its names are hostile input: safe_join keeps
// every accepted path inside the book's folder and off the folder's own
// files, and book_file_paths refuses a book whose files would meet.
// Pure functions, safe from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pcbooks/pc_book.h"

namespace tavro::pcclient {

inline constexpr char kDownloadsFolder[] = "pcbooks";
inline constexpr char kPcCoversFolder[] = "pccovers";
inline constexpr char kBookFile[] = "book.json";
inline constexpr char kDoneMarker[] = "done";
// Why a download of a book with a refused file name ends.
inline constexpr char kStrangeFileName[] = "a strange file name in that book";

std::filesystem::path book_folder(const std::filesystem::path& data_folder, std::string_view id);
// The last part of that path: the 16 hex digits.
std::string book_folder_name(std::string_view id);

// `rel` split at '/' and '\', each part trimmed of Unicode white space and
// with < > : " | ? * and control characters made '_', appended to `folder`.
// Nothing when a part is empty, "." or "..", when a part has the form of a
// part file (".<name>.part"), or when the first part names one of the
// folder's own files (done, book.json and its temporary file, cover.*).
std::optional<std::filesystem::path> safe_join(const std::filesystem::path& folder, std::string_view rel);

// The picture type from the first bytes: "png", "gif", "webp", else "jpg".
std::string_view cover_ext(std::string_view bytes);

// The local path of every file of a book, in file order; nothing when
// safe_join refuses one of them, or when two files would share a path or one
// would have to be the folder of another.
std::optional<std::vector<std::filesystem::path>> book_file_paths(const std::filesystem::path& folder,
                                                                  const std::vector<pcbooks::PcFile>& files);

}  // namespace tavro::pcclient
