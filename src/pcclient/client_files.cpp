#include "pcclient/client_files.h"

#include <optional>
#include <system_error>

#include "json/reader.h"
#include "json/record_codec.h"
#include "pcbooks/pc_book_json.h"
#include "base/file_bytes.h"
#include "records/refused_file.h"
#include "text/unicode.h"

namespace tavro::pcclient {
namespace fs = std::filesystem;
namespace {

std::optional<Cfg> accepted_cfg(const std::optional<std::string>& bytes) {
  if (!bytes || !text::is_valid_utf8(*bytes)) return std::nullopt;
  Result<Cfg> cfg = read_cfg(*bytes);
  if (!cfg) return std::nullopt;
  return std::move(cfg).value();
}

// The copy keeps the original's bits for a moment; it is narrowed at once,
// and pc.json itself is rewritten for its owner alone next.
void keep_cfg_aside(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::status(file, ec))) return;
  records::keep_refused_file(file);
  fs::permissions(records::refused_copy_path(file), fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace, ec);
}

}  // namespace

bool cfg_fits_file(const Cfg& cfg) { return write_cfg_json(cfg).size() <= kCfgFileCap - kCfgChangeRoom; }

Cfg load_stored_cfg(const fs::path& data_folder) {
  const fs::path file = data_folder / kCfgFile;
  if (std::optional<Cfg> cfg = accepted_cfg(tavro::read_file_bytes(file, kCfgFileCap))) return *cfg;
  keep_cfg_aside(file);
  return Cfg{};
}

std::vector<pcbooks::PcBook> load_stored_books(const fs::path& data_folder) {
  std::optional<std::string> bytes = tavro::read_file_bytes(data_folder / kBookListFile, kBookListFileCap);
  if (!bytes) return {};
  Result<std::vector<pcbooks::PcBook>> books = pcbooks::parse_pc_book_list(*bytes);
  if (!books) return {};
  return std::move(books).value();
}

std::vector<std::string> load_stored_queue(const fs::path& data_folder) {
  std::optional<std::string> bytes = tavro::read_file_bytes(data_folder / kQueueFile, kQueueFileCap);
  if (!bytes) return {};
  json::Reader r(*bytes);
  std::vector<std::string> ids;
  if (!json::read_list(r, ids, [&](std::string& id) { return r.read_string(id); }) || !r.finish()) return {};
  return ids;
}

std::optional<std::string> load_stored_rev(const fs::path& data_folder) {
  std::optional<std::string> bytes = tavro::read_file_bytes(data_folder / kBookListRevFile, kBookListRevFileCap);
  if (!bytes || bytes->empty() || !text::is_valid_utf8(*bytes)) return std::nullopt;
  return bytes;
}

}  // namespace tavro::pcclient
