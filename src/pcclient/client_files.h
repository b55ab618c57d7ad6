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

// Read caps, far above what the program writes, so a damaged or planted file
// cannot make start-up allocate without bound. The list's cap is the largest
// list the PC may send.
inline constexpr std::size_t kCfgFileCap = std::size_t{1} << 20;
inline constexpr std::size_t kQueueFileCap = std::size_t{16} << 20;
inline constexpr std::size_t kBookListFileCap = std::size_t{64} << 20;
inline constexpr std::size_t kBookFileCap = std::size_t{16} << 20;
inline constexpr std::size_t kBookListRevFileCap = std::size_t{1} << 20;

// The stored link; the default link (no id, not joined, auto on) when
// pc.json is missing, unreadable, not UTF-8 or refused by read_cfg.
Cfg read_stored_cfg(const std::filesystem::path& data_folder);
// The stored book list; empty when any record of it is refused.
std::vector<pcbooks::PcBook> read_stored_books(const std::filesystem::path& data_folder);
// The saved queue as written, repeats included; empty when the file is not
// one array of strings.
std::vector<std::string> read_stored_queue(const std::filesystem::path& data_folder);
// The stored revision of the book list as written; nothing when the file is
// missing, unreadable, empty or not UTF-8.
std::optional<std::string> read_stored_rev(const std::filesystem::path& data_folder);

}  // namespace tavro::pcclient
