/*
 * Checks text-only helpers that read Windows and POSIX path strings by their components: file
 * name, parent, extension and stem, comparison by components, and the text of a system path. A
 * root is kept apart from names, so a drive root, a UNC server and share, and a device path have
 * no file name or parent. A "." part is skipped, while ".." stays a component. Each accessor
 * returns an optional view, shown here as a marker when absent.
 */
#include "text/windows_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavro::text {
namespace {

constexpr const char* kNone = "<none>";

// The optional tells "no parent" from an empty parent: "Books" has the parent "" while "" has
// none.
std::string show(std::optional<std::string_view> v) { return v ? std::string(*v) : kNone; }

// After the "\\?\" prefix a forward slash is no separator, so "\\?\C:\Books/x" has the file name
// "Books/x". A name starting with its dot, as ".mp3", has no extension, while "name." has an empty
// one. "C:foo.M4B" is relative to the drive and has the parent "C:".
TEST(WindowsPath, FileNameParentAndExtension) {
  struct Row {
    const char* path;
    const char* file_name;
    const char* parent;
    const char* extension;
  };
  // clang-format off
  const std::vector<Row> rows = {
      {"C:\\Books\\A\\01.mp3",            "01.mp3",  "C:\\Books\\A",         "mp3"},
      {"C:\\Books\\A\\",                  "A",       "C:\\Books",            kNone},
      {"C:\\Books",                       "Books",   "C:\\",                 kNone},
      {"C:\\",                            kNone,     kNone,                  kNone},
      {"C:",                              kNone,     kNone,                  kNone},
      {"C:foo.M4B",                       "foo.M4B", "C:",                   "M4B"},
      {"C:\\Books\\.",                    "Books",   "C:\\",                 kNone},
      {"C:\\Books\\..",                   kNone,     "C:\\Books",            kNone},
      {"C:\\Books\\.\\A",                 "A",       "C:\\Books",            kNone},
      {"C:/Books/A/x.tar.mp3",            "x.tar.mp3", "C:/Books/A",         "mp3"},
      {"C:\\Books\\\\A",                  "A",       "C:\\Books",            kNone},
      {"\\\\server\\share\\Books\\x.m4b", "x.m4b",   "\\\\server\\share\\Books", "m4b"},
      {"\\\\server\\share\\x",            "x",       "\\\\server\\share\\",  kNone},
      {"\\\\server\\share",               kNone,     kNone,                  kNone},
      {"\\\\?\\C:\\Books\\x.aac",         "x.aac",   "\\\\?\\C:\\Books",     "aac"},
      {"\\\\?\\C:\\Books/x",              "Books/x", "\\\\?\\C:\\",          kNone},
      {"\\\\?\\UNC\\srv\\sh\\x",          "x",       "\\\\?\\UNC\\srv\\sh\\", kNone},
      {"\\\\.\\COM1",                     kNone,     kNone,                  kNone},
      {"/home/u/Books",                   "Books",   "/home/u",              kNone},
      {"/",                               kNone,     kNone,                  kNone},
      {"Books",                           "Books",   "",                     kNone},
      {"Books\\.mp3",                     ".mp3",    "Books",                kNone},
      {"name.",                           "name.",   "",                     ""},
      {".",                               kNone,     "",                     kNone},
      {"..",                              kNone,     "",                     kNone},
      {"",                                kNone,     kNone,                  kNone},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(show(path_file_name(r.path)), r.file_name);
    EXPECT_EQ(show(path_parent(r.path)), r.parent);
    EXPECT_EQ(show(path_extension(r.path)), r.extension);
  }
}

// The stem drops the last dot and what follows it, so "a.b.c" gives "a.b" and "x." gives "x".
// ".mp3" and ".." keep their whole text.
TEST(WindowsPath, NameStem) {
  struct Row {
    const char* name;
    const char* stem;
  };
  const std::vector<Row> rows = {
      {"01.mp3", "01"}, {"a.b.c", "a.b"}, {".mp3", ".mp3"}, {"..", ".."},
      {"x.", "x"},      {"plain", "plain"}, {"", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(name_stem(r.name), r.stem);
  }
}

// Comparison goes by components. Drive letters and UNC server names ignore case, other names do
// not. Separators, a trailing slash and "." parts make no difference, but ".." is not resolved.
// path_starts_with needs whole components, so D:\Audiobooks does not start with D:\Audio, and a
// drive-relative path never matches a rooted one.
TEST(WindowsPath, ComponentComparison) {
  struct Row {
    const char* a;
    const char* b;
    bool equal;
    bool a_starts_with_b;
  };
  // clang-format off
  const std::vector<Row> rows = {
      {"C:\\Books",            "C:\\Books",        true,  true},
      {"c:\\Books",            "C:\\Books",        true,  true},   // drive letters ignore case
      {"C:\\books",            "C:\\Books",        false, false},  // names do not
      {"C:\\Books\\",          "C:/Books",         true,  true},
      {"C:\\Books\\.\\A",      "C:\\Books\\A",     true,  true},
      {"C:\\Books\\..\\A",     "C:\\A",            false, false},
      {"D:\\Audiobooks\\T",    "D:\\Audio",        false, false},  // not a byte prefix
      {"D:\\Audio\\T",         "D:\\Audio",        false, true},
      {"D:\\Audio",            "D:\\Audio\\T",     false, false},
      {"C:Books",              "C:\\Books",        false, false},  // relative to the drive
      {"\\\\srv\\sh\\x",       "\\\\SRV\\sh",      false, true},
      {"/home/u/Books/A",      "/home/u/Books",    false, true},
      {"/home/u/Books",        "home/u/Books",     false, false},
      {"",                     "",                 true,  true},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.a) + " vs " + r.b);
    // Equality is checked in both orders, since it must be symmetric; the prefix test runs one way
    // only.
    EXPECT_EQ(path_equal(r.a, r.b), r.equal);
    EXPECT_EQ(path_equal(r.b, r.a), r.equal);
    EXPECT_EQ(path_starts_with(r.a, r.b), r.a_starts_with_b);
  }
}

// A byte that is not UTF-8 becomes U+FFFD followed by its two hex digits, so FF stays visible and
// tells apart from other bytes.
TEST(WindowsPath, TextOfSystemPaths) {
  // The record form: a byte that is not UTF-8 keeps its value.
  EXPECT_EQ(path_text(std::filesystem::path("/a/b\xFF.mp3")), "/a/b\uFFFDFF.mp3");
  EXPECT_EQ(path_text(std::filesystem::path("/a/é.mp3")), "/a/é.mp3");
}

}  // namespace
}  // namespace tavro::text
