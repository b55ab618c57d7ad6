#include "scan/book_title.h"

#include <unordered_map>

#include "scan/most_common.h"
#include "text/folder_title.h"
#include "text/unicode.h"
#include "text/readable_name.h"
#include "text/windows_path.h"
#include "text/words.h"

namespace tavro::scan {

std::string book_title(std::string_view name, const std::vector<records::Known>& knowns) {
  // The files of a book mostly share one album text; read each distinct one
  // for its disc marker once.
  std::unordered_map<std::string_view, std::string> base_of_album;
  const KnownKey base_of = [&base_of_album](const records::Known& known) -> std::string_view {
    auto [slot, fresh] = base_of_album.try_emplace(known.album);
    if (fresh) slot->second = album_base_of(known);
    return slot->second;  // map nodes stay put while the map lives
  };
  const std::string album = clean_album(most_common(knowns, base_of));
  const std::string folder_title = text::parse_folder_title(name).title;

  // The folder name wins when it is a shorter form of the album
  // ("Ember Road" against "Ember Road: A Novel").
  std::string candidate = album;
  if (!folder_title.empty() && folder_title.size() < album.size() &&
      text::to_lower(album).find(text::to_lower(folder_title)) != std::string::npos) {
    candidate = folder_title;
  }

  std::string title;
  if (candidate.empty() || text::is_generic_title(candidate)) {
    if (knowns.size() == 1 && folder_title.size() < 3 && !text::is_generic_title(knowns[0].title)) {
      title = knowns[0].title;
    } else {
      title = folder_title;
    }
  } else {
    title = candidate;
  }
  if (text::trim(title).empty()) title = std::string(name);
  return title;
}

std::string book_author(std::string_view name, const std::vector<std::filesystem::path>& paths,
                        const std::vector<records::Known>& knowns) {
  std::string author = most_common(knowns, artist_of);
  if (author.empty()) author = text::parse_folder_title(name).author;
  if (author.empty() && paths.size() == 1) {
    const std::string file_name = text::readable_name(paths[0].filename());
    author = text::parse_folder_title(text::name_stem(file_name)).author;
  }
  return author;
}

}  // namespace tavro::scan
