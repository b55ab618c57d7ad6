#pragma once
// Which local files the loopback file server may hand out: only what the page
// is handed. That is the audio files and pictures of the library (a served
// extension, under a library folder) and, in the program's data folder, files
// of the same kinds in the few sub-folders the page is given paths into (the
// cover caches, downloaded books). Nothing else in the data folder is ever
// served: not the settings, library, known or progress files, not the PC
// link with its token, not the crash log, not the web view's own storage.
//
// "Under a library folder" is decided on the path as the page was handed it,
// made lexically normal, so that a person's own links inside their library
// are followed; a path with a ".." component is refused outright, because
// the kernel resolves ".." after a link while the text would not. The file
// the path leads to must then be a regular file outside /proc, /sys and /dev
// and, when it lies in the data folder, inside one of the served sub-folders.
// A folder covers a path only when the path equals it or continues after it
// with a separator, so "/a/Audio" never covers "/a/Audiobooks".
//
// Thread rules: FileScope is internally locked; any thread may use it.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "base/path_within.h"
#include "base/unique_fd.h"

namespace tavro::shell {

// The folders the page is handed files from.
struct ServedFolders {
  std::vector<std::filesystem::path> roots;  // library folders; relative ones are ignored
  std::filesystem::path data_folder;         // nothing in it is served ...
  std::vector<std::filesystem::path> data_served;  // ... but what lies in these sub-folders of it
};

// The media type served for a file name by its extension (ASCII case
// ignored), from the file-kind table: audio files and pictures only; nothing
// for any other name.
std::optional<std::string_view> served_media_type(const std::filesystem::path& name);

// One file opened for serving; owns its descriptor.
class OpenFile {
 public:
  OpenFile(UniqueFd fd, std::uint64_t size, std::string_view media_type)
      : fd_(std::move(fd)), size_(size), media_type_(media_type) {}

  int fd() const { return fd_.get(); }
  // Hands the descriptor over; the caller closes it.
  int release() { return fd_.release(); }
  std::uint64_t size() const { return size_; }
  std::string_view media_type() const { return media_type_; }

 private:
  UniqueFd fd_;
  std::uint64_t size_;
  std::string_view media_type_;  // a literal of the file-kind table
};

class FileScope {
 public:
  void set(ServedFolders folders);

  // The path in lexically normal form when the page may have been handed
  // it; nothing otherwise. Looks at no file.
  std::optional<std::filesystem::path> check_path(std::string_view path) const;

  // Opens the file at `path` for reading when check_path passes it and the
  // file it leads to is allowed (see the head of this file).
  std::optional<OpenFile> open(std::string_view path) const;

 private:
  ServedFolders copy() const;

  mutable std::mutex mutex_;
  ServedFolders folders_;  // guarded by mutex_; every path lexically normal and absolute
};

}  // namespace tavro::shell
