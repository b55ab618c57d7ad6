// The cover command through the real dispatcher: a folder picture, a picture
// extracted from a real MP3 into the cache and served from there afterwards,
// the cache's names, and a cache that cannot be written.

#include <gtest/gtest.h>

#include "app/cover_command.h"
#include "base/fnv1a.h"
#include "library_fixture.h"
#include "base/file_bytes.h"

namespace tavro::app {
namespace {

using testing::LibraryFixture;
using testing::json_text;
namespace fs = std::filesystem;

// Appends the record straight into the fixture's library state under its lock, so a command
// dispatched afterwards finds it without any scan; the lock is held only until `locked` leaves
// scope at the end of the function.
void put_book(LibraryFixture& f, const std::string& id, const std::string& cover, const std::string& cover_file) {
  records::Book b;
  b.id = id;
  b.cover = cover;
  b.cover_file = cover_file;
  auto locked = f.state().lock();
  locked->books.push_back(b);
}

// Renders a single 8x8 red frame with ffmpeg, which must be on the PATH; the path is wrapped in
// single quotes for the shell, so fixture paths must not contain a single quote.
void make_png(const fs::path& file) {
  std::string cmd = "ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=red:s=8x8 -frames:v 1 '" +
                    file.string() + "'";
  // Inside a void helper, a failed ASSERT only returns from the helper, and the calling test then
  // goes on with a missing picture.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

// An MP3 whose ID3 tag carries `picture` as its front cover.
void make_mp3_with_picture(const fs::path& file, const fs::path& picture) {
  // The picture goes in as a second input, and its stream is copied into the ID3v2.3 tag without
  // re-encoding, which is why later tests can expect the extracted cover to equal pic.png byte for
  // byte.
  testing::make_mp3(file, 1, "-i '" + picture.string() + "'", "-map 0:a -map 1:v -c:v copy -id3v2_version 3");
}

// "pic.png" and "book/01.mp3" carrying it; returns the MP3's path.
fs::path audio_with_picture(LibraryFixture& f) {
  // The picture must exist before the MP3 is made, because the MP3 embeds it.
  make_png(f.path("pic.png"));
  fs::path audio = f.path("book/01.mp3");
  make_mp3_with_picture(audio, f.path("pic.png"));
  return audio;
}

std::size_t entries_in(const fs::path& folder) {
  std::error_code ec;
  std::size_t n = 0;
  // The error_code overloads make a missing or unreadable folder stop the count instead of
  // throwing, so a cache folder that was never made counts as 0.
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++n;
  return n;
}

TEST(CoverNames, Fnv1aHashAndCacheName) {
  struct Row {
    const char* text;
    std::uint64_t hash;
  };
  // Reference values of the 64-bit FNV-1a function.
  const Row rows[] = {
      {"", 0xcbf29ce484222325ULL},
      {"a", 0xaf63dc4c8601ec8cULL},
      {"foobar", 0x85944171f73967e8ULL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(fnv1a_64(row.text), row.hash);
  }
  // The name is the 64-bit hash in 16 lowercase hex digits, a dot and the extension: the hash of
  // "foobar" is 0x85944171f73967e8, so the name is "85944171f73967e8.png".
  EXPECT_EQ(cover_cache_name("foobar", "png"), "85944171f73967e8.png");
  // Bytes as stored: separators and case make other names.
  EXPECT_NE(cover_cache_name("C:\\a.mp3", "jpg"), cover_cache_name("C:/a.mp3", "jpg"));
  // Case is kept as well, so two paths that differ only in one letter's case get separate cache
  // files.
  EXPECT_NE(cover_cache_name("/m/A.mp3", "jpg"), cover_cache_name("/m/a.mp3", "jpg"));
  // A hash below 2^60 keeps its leading zero: always 16 digits.
  for (int i = 0;; ++i) {
    std::string text = "x" + std::to_string(i);
    // Tries "x0", "x1" and so on until a hash has its top four bits clear; about one text in
    // sixteen qualifies, so the loop ends soon. Such a hash would print with only 15 digits unless
    // zero-padded, and 16 digits plus ".jpg" gives 20 characters.
    if (fnv1a_64(text) >> 60 != 0) continue;
    std::string name = cover_cache_name(text, "jpg");
    EXPECT_EQ(name.size(), 20u);
    EXPECT_EQ(name[0], '0');
    break;
  }
}

TEST(CoverNames, ExtensionFromMime) {
  struct Row {
    const char* mime;
    const char* extension;
  };
  // Only the exact lowercase types image/webp, image/png and image/gif map to their own extension,
  // besides image/jpeg; an empty type, other letter case, a trailing blank or a non-image type all
  // fall back to "jpg".
  const Row rows[] = {{"image/webp", "webp"}, {"image/png", "png"}, {"image/gif", "gif"},
                      {"image/jpeg", "jpg"},  {"", "jpg"},          {"image/PNG", "jpg"},
                      {"image/png ", "jpg"},  {"text/plain", "jpg"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mime);
    EXPECT_EQ(picture_extension(row.mime), row.extension);
  }
}

TEST(CoverCommand, FolderPictureAndMisses) {
  LibraryFixture f;
  fs::path picture = f.path("book/cover.jpg");
  fs::create_directories(picture.parent_path());
  make_png(picture);
  // This book has both a folder picture and an audio path; the audio path does not exist.
  put_book(f, "/m/with", picture.string(), "/m/with/1.mp3");
  // The stored picture was never created, and there is no audio file to fall back on.
  put_book(f, "/m/deleted", f.path("book/gone.jpg").string(), "");
  put_book(f, "/m/none", "", "");
  // A text file given as the audio file, which the command does not look into for a picture.
  put_book(f, "/m/unprobed", "", f.path("book/notes.txt").string());
  // Folder pictures that are links: to a real picture, and into the kernel's trees.
  fs::create_symlink(picture, f.path("book/linked.jpg"));
  // A folder picture that is a link to process memory must give an empty reply, while a link to a
  // real picture is served under the link's own path.
  fs::create_symlink("/proc/self/mem", f.path("book/cover.png"));
  fs::create_directories(f.path("book/folder.jpg"));
  put_book(f, "/m/linked", f.path("book/linked.jpg").string(), "");
  put_book(f, "/m/process", f.path("book/cover.png").string(), "");
  put_book(f, "/m/folder", f.path("book/folder.jpg").string(), "");
  std::ofstream(f.path("book/notes.txt")) << "text";
  // A cached picture for /m/with's audio file does not beat its folder picture.
  fs::create_directories(f.data() / "covers");
  // A cache file named for /m/with's audio path; the expected reply is still the folder picture,
  // which comes first.
  std::ofstream(f.data() / "covers" / cover_cache_name("/m/with/1.mp3", "jpg")) << "old";

  struct Row {
    const char* name;
    const char* id;
    std::string reply;
  };
  const Row rows[] = {
      {"folder picture, unchanged text", "/m/with", json_text(picture.string())},
      {"stored picture gone, no audio picture", "/m/deleted", "\"\""},
      {"folder picture through a link", "/m/linked", json_text(f.path("book/linked.jpg").string())},
      {"folder picture that links to process memory", "/m/process", "\"\""},
      {"folder named like a picture", "/m/folder", "\"\""},
      {"no picture at all", "/m/none", "\"\""},
      {"audio file type that is not probed", "/m/unprobed", "\"\""},
      {"unknown id", "/m/unknown", "\"\""},
      {"pc: id without downloads", "pc:1", "\"\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto r = f.call("cover", std::string(R"({"id":)") + json_text(row.id) + "}");
    // Every row succeeds: a book without a usable picture is answered with an empty string, not an
    // error.
    EXPECT_TRUE(r.ok) << r.text;
    EXPECT_EQ(r.text, row.reply);
  }
  // Only the cache file made by hand is left, so none of these calls extracted anything into the
  // cache.
  EXPECT_EQ(entries_in(f.data() / "covers"), 1u);
}

TEST(CoverCommand, EmbeddedPictureIsExtractedOnceAndServedAfterTheAudioMoves) {
  LibraryFixture f;
  fs::path png = f.path("pic.png");
  fs::path audio = audio_with_picture(f);
  // The stored cover is gone, so the book falls through to its audio file.
  put_book(f, "/m/b", f.path("book/cover.jpg").string(), audio.string());
  put_book(f, "/m/same-file", "", audio.string());

  // The cache name comes from the audio path as stored, plus "png" from the embedded picture's
  // type.
  fs::path expected = f.data() / "covers" / cover_cache_name(audio.string(), "png");
  auto first = f.call("cover", R"({"id":"/m/b"})");
  EXPECT_TRUE(first.ok) << first.text;
  EXPECT_EQ(first.text, json_text(expected.string()));
  auto written = tavro::read_file_bytes(expected);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, tavro::read_file_bytes(png).value_or("<none>"));
  EXPECT_EQ(entries_in(f.data() / "covers"), 1u) << "no temporary file is left behind";

  // After the move the audio path no longer exists, but the cache name still comes from the stored
  // path text, so the cached picture is still served; /m/same-file stores the same path and shares
  // that one entry.
  fs::rename(audio, f.path("book/renamed.mp3"));
  EXPECT_EQ(f.call("cover", R"({"id":"/m/b"})").text, first.text);
  EXPECT_EQ(f.call("cover", R"({"id":"/m/same-file"})").text, first.text);
}

TEST(CoverCommand, SimultaneousFirstRequestsAllGetAWholePicture) {
  LibraryFixture f;
  fs::path png = f.path("pic.png");
  fs::path audio = audio_with_picture(f);
  // Six books share one audio file and therefore one cache name.
  for (int i = 0; i < 6; ++i) put_book(f, "/m/" + std::to_string(i), "", audio.string());
  std::vector<std::shared_ptr<Answer>> answers;
  for (int i = 0; i < 6; ++i) {
    answers.push_back(std::make_shared<Answer>());
    // All six are dispatched before any answer is awaited, so their extractions may overlap; each
    // answer must still name a cache file that is complete.
    dispatch_command(f.env(), "cover", R"({"id":"/m/)" + std::to_string(i) + "\"}",
                     shell::Reply(std::make_unique<AnswerSink>(answers.back())));
  }
  fs::path expected = f.data() / "covers" / cover_cache_name(audio.string(), "png");
  for (auto& a : answers) {
    a->wait();
    // The sink may write from a task thread, so the fields are read under the Answer's own mutex.
    std::lock_guard lock(a->mutex);
    EXPECT_TRUE(a->ok) << a->text;
    EXPECT_EQ(a->text, json_text(expected.string()));
  }
  EXPECT_EQ(tavro::read_file_bytes(expected), tavro::read_file_bytes(png));
  // One entry: the overlapping writers left neither a second copy nor a leftover partial file.
  EXPECT_EQ(entries_in(f.data() / "covers"), 1u);
}

TEST(CoverCommand, CacheOrderPrefersJpg) {
  LibraryFixture f;
  // The audio path does not exist, so only the cache can give an answer.
  put_book(f, "/m/b", "", "/m/b/1.m4b");
  fs::path covers = f.data() / "covers";
  fs::create_directories(covers);
  // The files hold just their extension's text, not a picture, yet the reply still names them.
  for (const char* ext : {"webp", "png", "jpg"}) std::ofstream(covers / cover_cache_name("/m/b/1.m4b", ext)) << ext;
  EXPECT_EQ(f.call("cover", R"({"id":"/m/b"})").text, json_text((covers / cover_cache_name("/m/b/1.m4b", "jpg")).string()));
  fs::remove(covers / cover_cache_name("/m/b/1.m4b", "jpg"));
  // Once the jpg is gone, png is picked before webp.
  EXPECT_EQ(f.call("cover", R"({"id":"/m/b"})").text, json_text((covers / cover_cache_name("/m/b/1.m4b", "png")).string()));
}

TEST(CoverCommand, BlockedCacheIsRejected) {
  LibraryFixture f;
  fs::path audio = audio_with_picture(f);
  put_book(f, "/m/b", "", audio.string());
  fs::create_directories(f.data());
  // A regular file sits where the cache folder should be, so making or writing into the folder
  // fails with the system's error text.
  std::ofstream(f.data() / "covers") << "a file where the folder should be";
  auto r = f.call("cover", R"({"id":"/m/b"})");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, "Not a directory");

  // The blocking file is left as it was and is not replaced by a folder.
  EXPECT_TRUE(fs::is_regular_file(f.data() / "covers"));
}

TEST(CoverCommand, MissingIdIsRejectedByTheTask) {
  LibraryFixture f;
  auto r = f.call("cover", R"({"name":"x"})");
  EXPECT_FALSE(r.ok);
  // The argument check runs inside the task and rejects the call with the shared error text.
  EXPECT_EQ(r.text, "invalid argument `id` of command `cover`: the key is missing");
}

}  // namespace
}  // namespace tavro::app
