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
  std::string id = text::slash_path(std::string_view(text::path_text(folder)));
  if (source.disc) {
    id += kDiscGroupMark;
    id += text::to_lower(source.disc->base);
  }
  return id;
}

bool is_disc_group_id(std::string_view id) { return id.find(kDiscGroupMark) != std::string_view::npos; }

}  // namespace tavro::scan
