/*
 * Splits Windows-style path text into components and answers questions about names, parents and
 * containment from that one split. parse_prefix reads any leading drive, UNC, verbatim or device
 * prefix. It also reports whether only '\' separates after that prefix, and whether the prefix
 * implies a root. path_components turns the rest into root, '.', '..' and name components, each a
 * view into the input. path_file_name, path_parent, path_equal and path_starts_with re-split their
 * arguments on each call and work on the component lists. The name_ helpers work on a single file
 * name without splitting.
 */
#include "text/windows_path.h"

#include "base/path_form.h"
#include "text/ascii_case.h"
#include "text/unicode.h"

namespace tavro::text {

namespace {

bool is_sep(char c, bool verbatim) { return c == '\\' || (!verbatim && c == '/'); }

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && ascii_iequal(s.substr(0, prefix.size()), prefix);
}

// Only the letter and the colon are checked; what follows (a separator, a name or nothing) is left
// to callers. The cast keeps bytes of 0x80 and above from turning into negative code points.
bool is_drive(std::string_view s) {
  return s.size() >= 2 && is_ascii_letter(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// The end of the piece that starts at `from`: the next separator or the end.
std::size_t piece_end(std::string_view s, std::size_t from, bool verbatim) {
  while (from < s.size() && !is_sep(s[from], verbatim)) ++from;
  return from;
}

// What the start of a path holds: len bytes of prefix (0 when there is none), whether only '\'
// separates after it, and whether a root follows even without a separator.
struct Prefix {
  std::size_t len = 0;
  bool verbatim = false;
  bool implicit_root = false;  // every prefix but a drive stands for a root
};

Prefix parse_prefix(std::string_view p) {
  Prefix out;
  if (p.starts_with("\\\\?\\")) {
    out.verbatim = true;
    out.implicit_root = true;
    std::size_t at = 4;
    if (starts_with_nocase(p.substr(at), "UNC\\")) {
      // For \\?\UNC\srv\share\x the server ends at 11 and the share at 17, so the prefix is
      // \\?\UNC\srv\share; with no share, the prefix stops at the server's end.
      at = piece_end(p, at + 4, true);                     // server
      if (at < p.size()) at = piece_end(p, at + 1, true);  // share
    } else if (is_drive(p.substr(at)) && (p.size() == at + 2 || p[at + 2] == '\\')) {
      // A verbatim drive counts only when followed by '\' or the end, so \\?\C: and \\?\C:\x get a
      // 6-byte prefix; as with a plain drive, a root then needs a real separator.
      at += 2;
      out.implicit_root = false;
    } else {
      // Any other verbatim form, \\?\name, takes its first name as the whole prefix.
      at = piece_end(p, at, true);
    }
    out.len = at;
  } else if (p.starts_with("\\\\.\\")) {
    out.len = piece_end(p, 4, false);
    out.implicit_root = true;
  } else if (p.starts_with("\\\\") && p.size() > 2 && !is_sep(p[2], false)) {
    // For \\srv\share\a the server ends at 5 and the share at 11. Three leading separators (\\\x)
    // do not reach this branch and read as a rooted path without prefix.
    std::size_t at = piece_end(p, 2, false);              // server
    if (at < p.size()) at = piece_end(p, at + 1, false);  // share
    out.len = at;
    out.implicit_root = true;
  } else if (is_drive(p)) {
    out.len = 2;
  }
  return out;
}

// Byte offset just past `part` in `path`; `part` must view into `path`, as every text from
// path_components does, including the empty view of an implicit root.
std::size_t end_of(std::string_view path, std::string_view part) {
  return static_cast<std::size_t>(part.data() - path.data()) + part.size();
}

// Kinds must agree first; root, '.' and '..' then match whatever their text, so a '/' root equals
// a '\' root.
bool component_equal(const PathComponent& a, const PathComponent& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case ComponentKind::kRoot:
    case ComponentKind::kCurDir:
    case ComponentKind::kParentDir:
      return true;
    case ComponentKind::kPrefix: {
      // Prefixes compare ASCII-case-blind with '/' read as '\', so \\SRV/share equals \\srv\share,
      // while names stay case-sensitive.
      if (a.text.size() != b.text.size()) return false;
      for (std::size_t i = 0; i < a.text.size(); ++i) {
        char x = ascii_lower(a.text[i]), y = ascii_lower(b.text[i]);
        if (x == '/') x = '\\';
        if (y == '/') y = '\\';
        if (x != y) return false;
      }
      return true;
    }
    case ComponentKind::kNormal:
      return a.text == b.text;
  }
  return false;
}

}  // namespace

std::vector<PathComponent> path_components(std::string_view path) {
  std::vector<PathComponent> out;
  const Prefix prefix = parse_prefix(path);
  std::size_t at = prefix.len;
  if (prefix.len > 0) out.push_back({ComponentKind::kPrefix, path.substr(0, prefix.len)});
  bool has_root = false;
  // An explicit separator becomes the root, with that one byte as its text; any further separators
  // become empty pieces that the loop skips.
  if (at < path.size() && is_sep(path[at], prefix.verbatim)) {
    out.push_back({ComponentKind::kRoot, path.substr(at, 1)});
    has_root = true;
    ++at;
  } else if (prefix.implicit_root) {
    // A UNC, device or verbatim prefix with no separator after it still gets a root, as an empty
    // view at the prefix's end, so end_of can locate it.
    out.push_back({ComponentKind::kRoot, path.substr(at, 0)});
    has_root = true;
  }
  bool first = true;
  // at can equal path.size() after a trailing separator, giving one empty piece that is skipped;
  // an empty path yields no components.
  while (at <= path.size()) {
    const std::size_t end = piece_end(path, at, prefix.verbatim);
    const std::string_view piece = path.substr(at, end - at);
    if (piece == "..") {
      out.push_back({ComponentKind::kParentDir, piece});
    } else if (piece == ".") {
      // Only the first piece keeps '.', and only when no root came before it: ./a keeps it, while
      // a/./b and \. do not.
      if (first && !has_root) out.push_back({ComponentKind::kCurDir, piece});
    } else if (!piece.empty()) {
      out.push_back({ComponentKind::kNormal, piece});
    }
    first = false;
    // Stop after the piece that reaches the end, so the loop never reads past the text.
    if (end >= path.size()) break;
    at = end + 1;
  }
  return out;
}

std::optional<std::string_view> path_file_name(std::string_view path) {
  const std::vector<PathComponent> parts = path_components(path);
  if (parts.empty() || parts.back().kind != ComponentKind::kNormal) return std::nullopt;
  return parts.back().text;
}

std::optional<std::string_view> path_parent(std::string_view path) {
  const std::vector<PathComponent> parts = path_components(path);
  if (parts.empty()) return std::nullopt;
  const ComponentKind last = parts.back().kind;
  if (last == ComponentKind::kPrefix || last == ComponentKind::kRoot) return std::nullopt;
  // A single relative component such as a, . or .. has the empty parent, viewed at the path's
  // start.
  if (parts.size() == 1) return path.substr(0, 0);
  return path.substr(0, end_of(path, parts[parts.size() - 2].text));
}

bool path_equal(std::string_view a, std::string_view b) {
  const std::vector<PathComponent> x = path_components(a);
  const std::vector<PathComponent> y = path_components(b);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!component_equal(x[i], y[i])) return false;
  }
  return true;
}

bool path_starts_with(std::string_view path, std::string_view base) {
  const std::vector<PathComponent> x = path_components(path);
  const std::vector<PathComponent> y = path_components(base);
  // An empty base has no components and so begins every path.
  if (y.size() > x.size()) return false;
  for (std::size_t i = 0; i < y.size(); ++i) {
    if (!component_equal(x[i], y[i])) return false;
  }
  return true;
}

std::optional<std::string_view> name_extension(std::string_view name) {
  if (name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  // a.tar.gz gives gz, and a. gives an empty extension.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::string_view name_stem(std::string_view name) {
  const std::optional<std::string_view> ext = name_extension(name);
  if (!ext) return name;
  // Drops the extension and its dot: a.tar.gz (8 bytes) less gz and the dot leaves a.tar, and a.
  // becomes a.
  return name.substr(0, name.size() - ext->size() - 1);
}

std::optional<std::string_view> path_extension(std::string_view path) {
  const std::optional<std::string_view> name = path_file_name(path);
  if (!name) return std::nullopt;
  return name_extension(*name);
}

std::string path_text(const std::filesystem::path& path) { return path_form(path); }

}  // namespace tavro::text
