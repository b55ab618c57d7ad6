/*
 * Loads and clears this device's client files in the data folder: pc.json, the stored book list,
 * the download queue and the list revision, each read under its cap through records::load_record
 * or read_file_bytes. A missing or refused file yields an empty default; a refused pc.json is kept
 * as a copy, the others are dropped. remove_save_leftovers clears temporary files of saves whose
 * process no longer runs.
 */
#include "pcclient/client_files.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <optional>
#include <system_error>

#include "json/reader.h"
#include "json/record_codec.h"
#include "pcbooks/pc_book_json.h"
#include "base/file_bytes.h"
#include "records/record_file.h"
#include "text/unicode.h"

namespace tavro::pcclient {
namespace fs = std::filesystem;
namespace {

std::optional<Cfg> accepted_cfg(std::string_view bytes) {
  // Bytes that are not valid UTF-8 are refused before any parsing.
  if (!text::is_valid_utf8(bytes)) return std::nullopt;
  Result<Cfg> cfg = read_cfg(bytes);
  if (!cfg) return std::nullopt;
  return std::move(cfg).value();
}

// The process of a unique temporary file's name "<file>.<pid>-<n>.tmp";
// 0 when the name is not of that form.
pid_t temp_owner(std::string_view name, std::string_view file) {
  if (!name.starts_with(file) || !name.ends_with(".tmp")) return 0;
  std::string_view rest = name.substr(file.size());
  rest.remove_suffix(4);
  if (!rest.starts_with('.')) return 0;
  rest.remove_prefix(1);
  const std::size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return 0;
  const auto digits = [](std::string_view t) {
    // At most ten digits keeps stoull far from overflowing.
    return t.size() <= 10 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) return 0;
  const unsigned long long pid = std::stoull(std::string(rest.substr(0, dash)));
  // Only a value from 1 to 0x7fffffff fits a positive pid_t; anything else counts as no owner.
  return pid > 0 && pid <= 0x7fffffff ? static_cast<pid_t>(pid) : 0;
}

// Signal 0 only tests for the process; only ESRCH counts as gone, so a process that cannot be
// signalled for another reason, such as EPERM, is treated as running.
bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

void remove_save_leftovers(const fs::path& data_folder) {
  std::error_code ec;
  fs::remove(data_folder / "pc-books.tmp", ec);
  // Iteration stops at the first error, and a failed removal is ignored.
  for (fs::directory_iterator it(data_folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    for (std::string_view file : {std::string_view(kBookListFile), std::string_view(kBookListRevFile)}) {
      const pid_t owner = temp_owner(name, file);
      // Files of this process, or of one still running, are left alone, since their saves may be
      // under way.
      if (owner == 0 || owner == ::getpid() || !process_gone(owner)) continue;
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

bool cfg_fits_file(const Cfg& cfg) { return write_cfg_json(cfg).size() <= kCfgFileCap - kCfgChangeRoom; }

Cfg load_stored_cfg(const fs::path& data_folder) {
  // The link and its credential: a refused file is kept aside, for its
  // owner alone.
  return records::load_record<Cfg>(data_folder / kCfgFile,
                                   {.cap = kCfgFileCap, .refused = records::Refused::kKeepCopy, .copy_mode = kCfgFileMode},
                                   accepted_cfg)
      .value_or(Cfg{});
}

std::vector<pcbooks::PcBook> load_stored_books(const fs::path& data_folder) {
  // The PC sends it again: a refused file is dropped.
  return records::load_record<std::vector<pcbooks::PcBook>>(data_folder / kBookListFile,
                                                            {.cap = kBookListFileCap, .refused = records::Refused::kDrop},
                                                            pcbooks::parse_pc_book_list)
      .value_or(std::vector<pcbooks::PcBook>{});
}

std::vector<std::string> load_stored_queue(const fs::path& data_folder) {
  // Books to pick again from the list: a refused file is dropped.
  const auto parse = [](std::string_view bytes) -> std::optional<std::vector<std::string>> {
    json::Reader r(bytes);
    std::vector<std::string> ids;
    // The queue file must hold one array of strings with nothing after it but white space.
    if (!json::read_list(r, ids, [&](std::string& id) { return r.read_string(id); }) || !r.finish()) {
      return std::nullopt;
    }
    return ids;
  };
  return records::load_record<std::vector<std::string>>(data_folder / kQueueFile,
                                                        {.cap = kQueueFileCap, .refused = records::Refused::kDrop}, parse)
      .value_or(std::vector<std::string>{});
}

std::optional<std::string> load_stored_rev(const fs::path& data_folder) {
  std::optional<std::string> bytes = tavro::read_file_bytes(data_folder / kBookListRevFile, kBookListRevFileCap);
  // An empty file, or one that is not valid UTF-8, counts as no stored revision.
  if (!bytes || bytes->empty() || !text::is_valid_utf8(*bytes)) return std::nullopt;
  return bytes;
}

}  // namespace tavro::pcclient
