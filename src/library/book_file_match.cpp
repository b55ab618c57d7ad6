#include "library/book_file_match.h"

#include "text/ascii_case.h"
#include "text/unicode.h"
#include "text/windows_path.h"

namespace tavro::library {
namespace {

std::string_view last_segment(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Full Unicode lower-casing; a name from the disk may be any bytes.
std::string lower(std::string_view s) { return text::to_lower(text::to_valid_utf8(s)); }

}  // namespace

std::optional<std::size_t> find_book_file(const std::vector<records::BFile>& files,
                                          std::string_view wanted, std::string_view record_name) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (text::ascii_iequal(files[i].rel, wanted)) return i;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (text::ascii_iequal(last_segment(files[i].rel), record_name)) return i;
  }
  const std::string wanted_stem = lower(text::name_stem(last_segment(wanted)));
  // Every stem begins with the empty one: a record without a file name
  // would otherwise land in whichever file comes first.
  if (wanted_stem.empty()) return std::nullopt;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string stem = lower(text::name_stem(last_segment(files[i].rel)));
    if (stem.size() > wanted_stem.size() && stem.starts_with(wanted_stem)) {
      const char next = stem[wanted_stem.size()];
      if (next < '0' || next > '9') return i;
    }
  }
  return std::nullopt;
}

}  // namespace tavro::library
