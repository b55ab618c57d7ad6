#include "library/sabp_place.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "base/file_bytes.h"
#include "base/path_form.h"
#include "library/book_file_match.h"
#include "sabp/sabp_record.h"
#include "scan/book_id.h"

namespace tavro::library {
namespace {

// Below this, a place in the first file of an unfinished book is only the
// other player having opened the book.
constexpr double kMinImportedStart = 5.0;

}  // namespace

std::optional<SabpPlace> sabp_position_for_book(const records::Book& book) {
  bool all_finished = true;
  std::optional<sabp::SabpRecord> chosen;
  std::string chosen_folder;
  for (const std::string& path : book.sabp) {
    const auto bytes = read_file_bytes(native_path(path), sabp::kMaxPositionFileBytes);
    if (!bytes) continue;
    std::optional<sabp::SabpRecord> record = sabp::read_sabp_positions(std::as_bytes(std::span(*bytes)));
    if (!record) continue;
    if (!record->finished) all_finished = false;
    if (!chosen || record->last_played > chosen->last_played) {
      chosen = std::move(record);
      // In the record form, as the disc folder is in `rel`.
      chosen_folder = std::filesystem::path(path).parent_path().filename().string();
    }
  }
  if (!chosen) return std::nullopt;

  // A record in a disc folder names its file inside that folder.
  const bool disc_folders = scan::is_disc_group_id(book.id);
  const std::string wanted = disc_folders ? chosen_folder + "/" + chosen->file_name : chosen->file_name;
  const std::optional<std::size_t> file = find_book_file(book.files, wanted, chosen->file_name);
  if (!file) return std::nullopt;

  const bool fin = disc_folders ? all_finished : chosen->finished;
  if (*file == 0 && !fin && chosen->position < kMinImportedStart) return std::nullopt;
  const double dur = book.files[*file].dur;
  const double t = dur > 0 ? std::min(chosen->position, dur) : chosen->position;
  return SabpPlace{*file, t, chosen->speed, chosen->last_played, fin};
}

}  // namespace tavro::library
