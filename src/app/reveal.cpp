#include "app/reveal.h"

#include <filesystem>

#include "shell/file_server.h"

namespace tavro::app {

shell::RevealRequest reveal_request(std::string_view path) {
  shell::RevealRequest request;
  std::string text(path);
  std::filesystem::path item(text);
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
