// The client's own files in the data folder, and how start-up reads them:
// pc.json (the link), pc-queue.json (the download queue), pc-books.json and
// pc-books.rev (the PC's last book list and its revision). Every file is
// optional: a missing or refused one gives its empty value, and a refused
// pc.json is first copied aside as pc.json.bad, so a damaged file never
// loses the pairing for good. Reads are capped and open regular files only.
// Stateless; safe from any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pcbooks/pc_book.h"
#include "pcclient/cfg.h"

namespace tavro::pcclient {

inline constexpr char kCfgFile[] = "pc.json";
inline constexpr char kQueueFile[] = "pc-queue.json";
inline constexpr char kBookListFile[] = "pc-books.json";
inline constexpr char kBookListRevFile[] = "pc-books.rev";

// pc.json holds the token: it and its refused copy are for the owner alone.
inline constexpr unsigned kCfgFileMode = 0600;

// Read caps, so a damaged or planted file cannot make start-up allocate
// without bound. Each is also the bound of what the client takes in for
// that file, so whatever it stores reads back at the next start:
//   pc.json        a join whose link would not fit (cfg_fits_file) is refused
//   pc-queue.json  a book that would take the queue past it is not queued
//   pc-books.json  a list whose stored form passes it is refused
//   book.json      a list holding a book whose stored form passes it is
//                  refused, and no book.json over it is written
//   pc-books.rev   a longer revision is not kept (the next fetch asks for the
//                  whole list, as without one)
inline constexpr std::size_t kCfgFileCap = std::size_t{1} << 20;
inline constexpr std::size_t kQueueFileCap = std::size_t{16} << 20;
inline constexpr std::size_t kBookListFileCap = std::size_t{64} << 20;
inline constexpr std::size_t kBookFileCap = std::size_t{16} << 20;
inline constexpr std::size_t kBookListRevFileCap = std::size_t{1} << 20;

// What the link's later changes can add to pc.json: a move to the longest
// numeric address and port ("[" 45 characters "]", five digits) and "auto"
// turned to false.
inline constexpr std::size_t kCfgChangeRoom = 64;

// True when pc.json written from `cfg` stays within kCfgFileCap, also after
// any change the link may later take (kCfgChangeRoom).
bool cfg_fits_file(const Cfg& cfg);

// Removes what cut-off saves of the book list left in the data folder:
// pc-books.tmp (the temporary file that pc-books.json and pc-books.rev
// shared in earlier builds), and "pc-books.json.<pid>-<n>.tmp" and
// "pc-books.rev.<pid>-<n>.tmp" of a process that no longer runs (another
// one may be saving through them). Failures are dropped.
void remove_save_leftovers(const std::filesystem::path& data_folder);

// The stored link; the default link (no id, not joined, auto on) when
// pc.json is missing, unreadable, not UTF-8 or refused by read_cfg.
Cfg load_stored_cfg(const std::filesystem::path& data_folder);
// The stored book list; empty when any record of it is refused.
std::vector<pcbooks::PcBook> load_stored_books(const std::filesystem::path& data_folder);
// The saved queue as written, repeats included; empty when the file is not
// one array of strings.
std::vector<std::string> load_stored_queue(const std::filesystem::path& data_folder);
// The stored revision of the book list as written; nothing when the file is
// missing, unreadable, empty or not UTF-8.
std::optional<std::string> load_stored_rev(const std::filesystem::path& data_folder);

}  // namespace tavro::pcclient
