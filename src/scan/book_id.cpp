#include "scan/book_id.h"

#include "text/natural_order.h"
#include "text/unicode.h"
#include "text/windows_path.h"

namespace tavro::scan {
namespace {

// Between the discs' parent folder and their base name. Windows names
// cannot hold it, so there a folder's own id never does.
constexpr char kDiscGroupMark = '|';

}  // namespace

std::string book_id(const BookSource& source, const std::filesystem::path& folder) {
  // The folder's record form as it is: here '/' is the only separator, so
  // the path is already in '/' form, and a '\' is part of a name. Turning it
  // into '/' would give "dup\one" the id of a folder "one" inside "dup".
  std::string id = text::path_text(folder);
  if (source.disc) {
    id += kDiscGroupMark;
    id += text::to_lower(source.disc->base);
  }
  return id;
}

std::string earlier_book_id(std::string_view id, std::string_view dir) {
  // The folder part was turned into '/' form; a disc group's base was not.
  if (!id.starts_with(dir)) return std::string(id);
  return text::slash_path(dir) + std::string(id.substr(dir.size()));
}

bool is_disc_group_id(std::string_view id) { return id.find(kDiscGroupMark) != std::string_view::npos; }

}  // namespace tavro::scan
