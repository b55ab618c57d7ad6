#include "scan/book_id.h"

#include "text/natural_order.h"
#include "text/unicode.h"
#include "text/windows_path.h"

namespace tavro::scan {

std::string book_id(const BookSource& source, const std::filesystem::path& folder) {
  std::string id = text::slash_path(std::string_view(text::path_text(folder)));
  if (source.disc) {
    id += '|';
    id += text::to_lower(source.disc->base);
  }
  return id;
}

}  // namespace tavro::scan
