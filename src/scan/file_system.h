// The scanner's narrow view of the file system: list a folder, read a file's
// size and time, read a small regular file whole.
//
// The real implementation is stateless and safe from any thread. Tests pass
// their own FileSystem to show what a Linux test machine cannot make, such as
// a folder that refuses listing to root, or a junction. Paths are taken by
// reference and not kept.
#pragma once

#include <cstddef>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavro::scan {

struct FileMeta {
  std::uint64_t size = 0;   // bytes
  std::uint64_t mtime = 0;  // whole seconds since 1970, floored; 0 before 1970
};

struct DirEntry {
  std::filesystem::path path;  // folder joined with the entry's name
  bool is_dir = false;         // a real folder; a link to a folder is not one
  // For other entries, what metadata() would give, read relative to the open
  // folder while listing (far cheaper than a later lookup by full path).
  std::optional<FileMeta> meta;
};

// What names one folder whatever the path taken to it.
struct FolderId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  auto operator<=>(const FolderId&) const = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Entries in listing order, without "." and "..". Sockets, FIFOs and
  // devices are left out, and so are links that lead to one, since reading
  // them could block or never end. nullopt when the folder can't be listed.
  // May fill DirEntry::meta; callers must not rely on it.
  virtual std::optional<std::vector<DirEntry>> list_folder(
      const std::filesystem::path& dir) const;

  // Follows links, like the file's own metadata would. nullopt on failure.
  virtual std::optional<FileMeta> metadata(
      const std::filesystem::path& file) const;

  // The folder's device and inode, links followed. nullopt on failure.
  virtual std::optional<FolderId> folder_id(const std::filesystem::path& dir) const;

  // The whole content of a regular file of at most `cap` bytes; nullopt for
  // anything else (missing, not regular, larger than the cap, read error).
  virtual std::optional<std::string> read_small_file(
      const std::filesystem::path& file, std::size_t cap) const;
};

// The process-wide real file system.
const FileSystem& real_file_system();

}  // namespace tavro::scan
