/*
 * Makes a uniquely named folder under the system temporary directory for one test, and removes it
 * with all it holds when destroyed. path and text join a relative name onto that folder. file,
 * sized and folder create any missing parent folders first, and file replaces earlier content.
 */
#include "temp_tree.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace tavro::scan::testing {
namespace fs = std::filesystem;

TempTree::TempTree() {
  std::string pattern = (fs::temp_directory_path() / "tavro-scan-XXXXXX").string();
  // mkdtemp overwrites the XXXXXX in the buffer in place, so afterwards pattern holds the created
  // folder's path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

TempTree::~TempTree() {
  std::error_code ec;
  // Gives the owner full rights on the root before removing it. Both calls put errors in ec
  // instead of throwing them.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

fs::path TempTree::path(std::string_view rel) const { return root_ / fs::path(rel); }

std::string TempTree::text(std::string_view rel) const { return path(rel).string(); }

fs::path TempTree::file(std::string_view rel, std::string_view bytes) const {
  const fs::path p = path(rel);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
  return p;
}

fs::path TempTree::sized(std::string_view rel, std::size_t size) const {
  return file(rel, std::string(size, 'a'));
}

fs::path TempTree::folder(std::string_view rel) const {
  const fs::path p = path(rel);
  fs::create_directories(p);
  return p;
}

}  // namespace tavro::scan::testing
