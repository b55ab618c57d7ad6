// Path rules of Windows as pure functions over path text, so the same rules
// hold for every path the library stores, whatever system the program runs
// on. Both '\' and '/' separate components, except after a verbatim prefix
// (\\?\), where only '\' does. Prefixes: drive (C:), UNC (\\server\share),
// verbatim (\\?\C:, \\?\UNC\server\share, \\?\name) and device (\\.\name).
// A path starting with a separator has a root without a prefix, which is
// how a Linux path reads under these rules.
//
// Pure functions, safe from any thread. Returned views point into the path
// text given and live as long as it does.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::text {

enum class ComponentKind { kPrefix, kRoot, kCurDir, kParentDir, kNormal };

struct PathComponent {
  ComponentKind kind;
  std::string_view text;  // for kRoot, the separator itself
};

// Empty pieces and "." after the first component are passed over; a "."
// that begins a relative path stays, as a kCurDir.
std::vector<PathComponent> path_components(std::string_view path);

// The last component when it is a plain name; nullopt for a path that is
// only a prefix, a root or ".", or that ends in "..". A trailing separator
// and trailing "." components are passed over.
std::optional<std::string_view> path_file_name(std::string_view path);

// The path without its last component, without the separators between
// them; "" for a single relative component; nullopt when the path is only
// a prefix and/or root (or empty).
std::optional<std::string_view> path_parent(std::string_view path);

// Component by component: drive letters ignore ASCII case, separators
// ('\' or '/') and repeated separators do not matter, names compare byte
// for byte.
bool path_equal(std::string_view a, std::string_view b);
// True when every component of `base` begins `path`: C:\Books holds
// C:\Books\A but not C:\Books2.
bool path_starts_with(std::string_view path, std::string_view base);

// The text after the last '.' of a file name; nullopt when there is no '.'
// or the only one leads the name (".mp3"), and for "..". May be empty.
std::optional<std::string_view> name_extension(std::string_view name);
// The file name without its last extension; the whole name when it has none.
std::string_view name_stem(std::string_view name);
// name_extension of the path's file name.
std::optional<std::string_view> path_extension(std::string_view path);

// The text of a system path as records carry it: its record form
// (base/path_form.h), which maps back to the exact bytes. Not for reading:
// see text/readable_name.h.
std::string path_text(const std::filesystem::path& path);

}  // namespace tavro::text
