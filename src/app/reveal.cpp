#include "app/reveal.h"

#include <filesystem>

#include "base/path_form.h"
#include "shell/file_server.h"

namespace tavro::app {

shell::RevealRequest reveal_request(std::string_view path) {
  shell::RevealRequest request;
  // `path` is in the record form; the opener is handed the real bytes.
  const std::string text = path_bytes(path);
  const std::filesystem::path item(text);
  if (item.is_absolute()) request.uri = "file://" + shell::percent_encode_path(text);
  // Only ever a folder goes to the opener: handed a file, it would open
  // (or run) the file itself instead of showing where it lies.
  std::string folder = item.parent_path().string();
  if (folder.empty()) folder = ".";
  // A leading "-" would read as an option of the opener.
  if (folder.starts_with("-")) folder = "./" + folder;
  request.fallback_argv = {"xdg-open", folder};
  return request;
}

}  // namespace tavro::app
