#include "records/refused_file.h"

#include <system_error>

namespace tavro::records {

std::filesystem::path refused_copy_path(const std::filesystem::path& file) {
  std::filesystem::path copy = file;
  copy += ".bad";
  return copy;
}

void keep_refused_file(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::copy_file(file, refused_copy_path(file),
                             std::filesystem::copy_options::overwrite_existing, ec);
}

}  // namespace tavro::records
