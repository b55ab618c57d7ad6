/*
 * Builds the folder browser's starting list as a JSON array: a fixed phone entry first, then one
 * SD card entry per qualifying folder directly under the storage root, named after that folder. A
 * root that cannot be opened leaves only the phone entry.
 */
#include "app/storage_places.h"

#include "base/path_form.h"
#include "json/writer.h"
#include "text/readable_name.h"
#include "text/windows_path.h"

namespace tavro::app {
namespace fs = std::filesystem;

std::string storage_places_json(const fs::path& storage_root) {
  json::Writer out;
  out.begin_array();
  auto place = [&out](const std::string& path, const std::string& name) {
    out.begin_object();
    out.key("path");
    out.string(path);
    out.key("name");
    out.string(name);
    out.end_object();
  };
  place("/storage/emulated/0", "Phone");
  std::error_code ec;
  fs::directory_iterator it(storage_root, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = text::readable_name(it->path().filename());
    // Skips the root's own alias entries and hidden names.
    if (name == "self" || name == "emulated" || name.starts_with(".")) continue;
    std::error_code type_ec;
    // A failed type check skips just this entry; the listing goes on.
    if (!fs::is_directory(it->path(), type_ec) || type_ec) continue;  // links followed
    place(path_form(it->path()), "SD card (" + name + ")");
  }
  out.end_array();
  return out.take();
}

}  // namespace tavro::app
