// The names inside the download folders: a book's folder, the PC's file
// names made safe, the picture type of a cover, and the paths of a whole
// book's files.

#include <random>

#include <gtest/gtest.h>

#include "pcclient/download_folder.h"

namespace tavro::pcclient {
namespace {

namespace fs = std::filesystem;

// The book's folder sits under pcbooks in the given root and is named by 16 hex digits computed
// from the id; even an empty id gets a folder, so nothing here refuses it.
TEST(DownloadFolder, BookFolderIsTheHashOfTheId) {
  EXPECT_EQ(book_folder("/d", ""), fs::path("/d/pcbooks/cbf29ce484222325"));
  EXPECT_EQ(book_folder("/d", "abc"), fs::path("/d/pcbooks/e71fa2190541574b"));
  // The id's bytes as given: no trimming, case kept.
  EXPECT_NE(book_folder("/d", "ABC"), book_folder("/d", "abc"));
  EXPECT_NE(book_folder("/d", "abc "), book_folder("/d", "abc"));
}

TEST(DownloadFolder, SafeJoinTable) {
  struct Row {
    const char* name;
    std::string rel;
    const char* joined;  // null: refused
  };
  // Accepted names come back with back-slashes as separators, blanks (ASCII and Unicode) trimmed
  // from each part, and reserved or control characters replaced by "_". The own names done,
  // book.json, book.tmp and cover.jpg/png/gif/webp are refused only as the first part, while a
  // part file such as .01.mp3.part is refused at any depth. The control-character row gives its
  // length, 7, so the embedded NUL stays in the string.
  const Row rows[] = {
      {"plain", "a/b.mp3", "/d/a/b.mp3"},
      {"back-slashes and a question mark", "CD 1\\x?.mp3", "/d/CD 1/x_.mp3"},
      {"blanks trimmed", " a /b", "/d/a/b"},
      {"Unicode blanks trimmed", "\xc2\xa0" "a\xe2\x80\x83/b", "/d/a/b"},
      {"every reserved character", "a<b>c:d\"e|f?g*h", "/d/a_b_c_d_e_f_g_h"},
      {"control characters", std::string("a\x01" "b\x1f" "c\0d", 7), "/d/a_b_c_d"},
      {"DEL and non-ASCII stay", "x\x7f\xc3\xa9.mp3", "/d/x\x7f\xc3\xa9.mp3"},
      {"dots inside a name", "..a/b..", "/d/..a/b.."},
      {"drive letter", "C:/x.mp3", "/d/C_/x.mp3"},
      {"own names deeper down", "x/done", "/d/x/done"},
      {"book.json deeper down", "x/book.json", "/d/x/book.json"},
      {"cover deeper down", "x/cover.jpg", "/d/x/cover.jpg"},
      {"near the own names", "done.mp3", "/d/done.mp3"},
      {"case differs from an own name", "Done", "/d/Done"},
      {"cover of another type", "cover.jpeg", "/d/cover.jpeg"},
      {"part alone", ".part", "/d/.part"},
      {"parent step", "../x", nullptr},
      {"parent step inside", "a/../b", nullptr},
      {"parent step last", "a/..", nullptr},
      {"parent step with blanks", " .. /x", nullptr},
      {"back-slash parent step", "a\\..\\..\\x", nullptr},
      {"double separator", "a//b", nullptr},
      {"current folder", "./a", nullptr},
      {"trailing separator", "a/", nullptr},
      {"empty", "", nullptr},
      {"blank part", "a/ /b", nullptr},
      {"absolute", "/etc/passwd", nullptr},
      {"network path", "\\\\server\\x", nullptr},
      {"done marker", "done", nullptr},
      {"done marker with blanks", " done ", nullptr},
      {"book record", "book.json", nullptr},
      {"book record's save file", "book.tmp", nullptr},
      {"cover jpg", "cover.jpg", nullptr},
      {"cover png", "cover.png", nullptr},
      {"cover gif", "cover.gif", nullptr},
      {"cover webp", "cover.webp", nullptr},
      {"a part file", ".01.mp3.part", nullptr},
      {"a part file deeper down", "CD 1/.01.mp3.part", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<fs::path> joined = safe_join("/d", row.rel);
    if (row.joined == nullptr) {
      // The streamed path is evaluated only when the check fails, that is when safe_join did
      // return a path, so the message shows what was wrongly accepted.
      EXPECT_FALSE(joined) << *joined;
    } else {
      ASSERT_TRUE(joined);
      EXPECT_EQ(joined->string(), row.joined);
    }
  }
}

// Whatever safe_join accepts lies strictly inside the folder and steps
// through no "." or "..", for names built from the characters that matter.
TEST(DownloadFolder, NothingAcceptedLiesOutside) {
  // Separators, dots, a tab, a non-breaking space and own names combine at random, so the refusal
  // rules are met in mixed orders no table lists.
  const std::string alphabet[] = {".", "..", "/", "\\", " ", "a", "\xc2\xa0", "\t", "done", ".part"};
  // A fixed seed makes every run try the same 20000 names, so a failure reproduces.
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
  std::uniform_int_distribution<int> length(1, 8);
  const fs::path folder = "/d/pcbooks/0123456789abcdef";
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string rel;
    for (int n = length(random); n > 0; --n) rel += alphabet[pick(random)];
    std::optional<fs::path> joined = safe_join(folder, rel);
    if (!joined) continue;
    ++accepted;
    SCOPED_TRACE(rel);
    // This yields "." when the join is the folder itself and an empty path when no relative path
    // exists; the checks below fail either case.
    const fs::path inside = joined->lexically_relative(folder);
    ASSERT_FALSE(inside.empty());
    for (const fs::path& part : inside) {
      ASSERT_NE(part, "..");
      ASSERT_NE(part, ".");
      ASSERT_NE(part, "");
    }
    // A path that changes under normalizing still held a "." or ".." step or a doubled separator.
    ASSERT_EQ(joined->lexically_normal(), *joined);
    // Only the first part is compared with "done", since a deeper "done" is accepted (the row
    // "x/done" above).
    ASSERT_NE(*inside.begin(), "done");
  }
  // Requiring over 1000 acceptances keeps the test from passing by refusing nearly everything.
  EXPECT_GT(accepted, 1000);
}

// Only the leading bytes decide. "\x89PNG" alone gives png and "GIF" alone gives gif. "WEBP" at
// bytes 8 to 11 with at least one byte after gives webp, whatever the first four bytes are, so the
// 12-byte row falls back. Anything else, empty included, is jpg.
TEST(DownloadFolder, CoverExtTable) {
  struct Row {
    const char* name;
    std::string bytes;
    const char* ext;
  };
  const Row rows[] = {
      {"PNG head", std::string("\x89PNG\r\n\x1a\n", 8), "png"},
      {"PNG head alone", "\x89PNG", "png"},
      {"GIF alone", "GIF", "gif"},
      {"GIF89a", "GIF89a...", "gif"},
      {"WebP head and one more byte", std::string("RIFF\x10\0\0\0WEBPV", 13), "webp"},
      {"WebP head alone, 12 bytes", std::string("RIFF\x10\0\0\0WEBP", 12), "jpg"},
      {"WEBP without RIFF", std::string("XXXX\0\0\0\0WEBPVP8 ", 16), "webp"},
      {"JPEG", "\xff\xd8\xff\xe0", "jpg"},
      {"PNG head cut short", "\x89PN", "jpg"},
      {"GI alone", "GI", "jpg"},
      {"empty", "", "jpg"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(cover_ext(row.bytes), row.ext);
  }
}

TEST(DownloadFolder, BookFilePathsRefuseFilesThatMeet) {
  // Only rel matters for the paths; every other field of each PcFile is fixed at 1, 1.0 and 0.0.
  auto files = [](std::vector<std::string> rels) {
    std::vector<pcbooks::PcFile> out;
    for (std::string& rel : rels) out.push_back({std::move(rel), 1, 1.0, 0.0});
    return out;
  };
  struct Row {
    const char* name;
    std::vector<std::string> rels;
    std::vector<std::string> paths;  // empty with `refused`
    bool refused;
  };
  // Every rel goes through safe_join, and the paths keep the files' order. The whole list is
  // refused when one name is refused, when two names land on one path, or when one file's path is
  // a folder of another's. "a" beside "ab/c" and "a b/c" passes, so clashes are found by whole
  // parts, not by string prefixes.
  const Row rows[] = {
      {"two files", {"01.mp3", "CD 2/02.mp3"}, {"/b/01.mp3", "/b/CD 2/02.mp3"}, false},
      {"two files in one sub-folder", {"a/b", "a/c"}, {"/b/a/b", "/b/a/c"}, false},
      {"a name that starts like a folder", {"a", "ab/c", "a b/c"}, {"/b/a", "/b/ab/c", "/b/a b/c"}, false},
      {"no files", {}, {}, false},
      {"the same name twice", {"a.mp3", "a.mp3"}, {}, true},
      {"two separators, one path", {"a/b", "a\\b"}, {}, true},
      {"blanks trimmed into one path", {" a.mp3", "a.mp3"}, {}, true},
      {"replaced characters into one path", {"x?.mp3", "x_.mp3"}, {}, true},
      {"a file where a folder must go", {"a", "a/b"}, {}, true},
      {"a folder where a file must go", {"a/b/c", "a/b"}, {}, true},
      {"one name refused", {"01.mp3", "../02.mp3"}, {}, true},
      {"an own name", {"done"}, {}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto paths = book_file_paths("/b", files(row.rels));
    ASSERT_EQ(!paths, row.refused);
    if (!paths) continue;
    std::vector<std::string> texts;
    for (const fs::path& p : *paths) texts.push_back(p.string());
    EXPECT_EQ(texts, row.paths);
  }
  // A folder given with a trailing separator still ends the climb.
  EXPECT_TRUE(book_file_paths("/b/", files({"a/b/c", "a/d"})));
  // The clash from the row "a file where a folder must go" is given here in the reverse order,
  // with the folder again ending in a separator, and is still refused.
  EXPECT_FALSE(book_file_paths("/b/", files({"a/b", "a"})));
}

}  // namespace
}  // namespace tavro::pcclient
