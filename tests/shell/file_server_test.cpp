// The loopback file server over real sockets: byte ranges, the token, and
// what it may serve: audio files and pictures under a library folder (decided
// on the path as handed out, links followed to a regular file outside the
// kernel's trees), and in the data folder only the served sub-folders.

#include <arpa/inet.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/path_form.h"
#include "fixtures/temp_folder.h"
#include "shell/byte_range.h"
#include "shell/file_server.h"

namespace tavro::shell {
namespace {

namespace fs = std::filesystem;

// parse_byte_range reads one bytes range against the file size. The end is inclusive, so 10-19 on
// 100 bytes gives start 10, length 10. An end past the size is cut to the last byte, and the
// suffix -30 takes the last 30 from start 70. A start at or past the size, a zero suffix, or any
// range on an empty file is unsatisfiable. Anything not read as one range, an overflowing number
// included, falls back to the whole file.
TEST(ByteRange, HeaderAgainstSize) {
  using K = ByteRange::Kind;
  struct Row {
    const char* name;
    const char* header;
    std::uint64_t size;
    K kind;
    std::uint64_t start;
    std::uint64_t length;
  };
  const Row rows[] = {
      {"no header", "", 100, K::kWhole, 0, 100},
      {"closed range", "bytes=10-19", 100, K::kPartial, 10, 10},
      {"open range", "bytes=90-", 100, K::kPartial, 90, 10},
      {"first byte", "bytes=0-0", 100, K::kPartial, 0, 1},
      {"end past size clamps", "bytes=50-500", 100, K::kPartial, 50, 50},
      {"suffix", "bytes=-30", 100, K::kPartial, 70, 30},
      {"suffix longer than file", "bytes=-300", 100, K::kPartial, 0, 100},
      {"start at size", "bytes=100-", 100, K::kUnsatisfiable, 0, 0},
      {"start past size", "bytes=200-300", 100, K::kUnsatisfiable, 0, 0},
      {"zero suffix", "bytes=-0", 100, K::kUnsatisfiable, 0, 0},
      {"empty file", "bytes=0-", 0, K::kUnsatisfiable, 0, 0},
      {"end before start ignored", "bytes=20-10", 100, K::kWhole, 0, 100},
      {"other unit ignored", "items=0-5", 100, K::kWhole, 0, 100},
      {"several ranges ignored", "bytes=0-1,5-6", 100, K::kWhole, 0, 100},
      {"garbage ignored", "bytes=a-b", 100, K::kWhole, 0, 100},
      {"sign ignored", "bytes=+5-9", 100, K::kWhole, 0, 100},
      {"blanks allowed", " bytes= 5 - 9 ", 100, K::kPartial, 5, 5},
      {"huge number ignored", "bytes=99999999999999999999999-", 100, K::kWhole, 0, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ByteRange r = parse_byte_range(row.header, row.size);
    EXPECT_EQ(r.kind, row.kind);
    EXPECT_EQ(r.start, row.start);
    EXPECT_EQ(r.length, row.length);
  }
}

// A folder covers a path only at whole components, so /a/Audiobooks is not inside /a/Audio. A
// trailing slash on the folder changes nothing, and / covers /a/x.mp3.
TEST(FileScope, FolderCoversOnlyWholeComponents) {
  struct Row {
    const char* path;
    const char* folder;
    bool within;
  };
  const Row rows[] = {
      {"/a/Audio/x.mp3", "/a/Audio", true},      {"/a/Audiobooks/x.mp3", "/a/Audio", false},
      {"/a/Audio", "/a/Audio", true},            {"/a/Audio/x.mp3", "/a/Audio/", true},
      {"/b/x.mp3", "/a", false},                 {"/a/x.mp3", "/", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path) + " in " + row.folder);
    EXPECT_EQ(path_within(row.path, row.folder), row.within);
  }
}

// Reads the whole file with pread at an offset equal to what has been read so far, leaving the
// descriptor's own offset unmoved. It stops at end of file or on an error.
std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(out.size()))) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

// Lays out a library with files of allowed and other kinds, links to places inside and outside it,
// and a data folder of private files beside three served sub-folders. It then checks each path
// against FileScope::open.
TEST(FileScope, ServesOnlyWhatThePageIsHanded) {
  fixtures::TempFolder folder;
  const fs::path top = folder.path();
  const fs::path lib = top / "lib";
  const fs::path data = top / "data";
  fixtures::write_file(lib / "Book" / "01.mp3", "audio");
  fixtures::write_file(lib / "Book" / "02.MP3", "loud");
  fixtures::write_file(lib / "Book" / "cover.png", "png");
  fixtures::write_file(lib / "Book" / "notes.txt", "notes");
  fixtures::write_file(lib / "Book" / "library.json", "[]");
  fixtures::write_file(top / "lib2" / "x.mp3", "neighbour");
  fixtures::write_file(top / "outside" / "elsewhere.mp3", "linked in");
  for (const char* name : {"settings.json", "library.json", "known.json", "progress.json", "pc.json",
                           "crash-native.txt", "tone.wav", "webview/localstorage/x.sqlite3", "webview/pic.png"}) {
    fixtures::write_file(data / name, "private");
  }
  fixtures::write_file(data / "covers" / "c1.jpg", "cached cover");
  fixtures::write_file(data / "pcbooks" / "b1" / "01.mp3", "downloaded");
  fixtures::write_file(data / "pccovers" / "b1.png", "pc cover");
  // The person's own links, and hostile ones.
  fs::create_directories(lib / "Linked");
  fs::create_symlink(top / "outside" / "elsewhere.mp3", lib / "Linked" / "01.mp3");
  fs::create_symlink(top / "outside", lib / "LinkedFolder");
  fs::create_symlink("/proc/self/mem", lib / "Book" / "mem.png");
  fs::create_symlink("/proc/self/status", lib / "Book" / "status.mp3");
  fs::create_symlink("/dev/zero", lib / "Book" / "zero.mp3");
  fs::create_symlink("/sys/kernel/uevent_seqnum", lib / "Book" / "sys.mp3");
  fs::create_symlink(data / "settings.json", lib / "Book" / "settings.mp3");
  fs::create_symlink(data / "covers" / "c1.jpg", lib / "Book" / "cached.jpg");
  fs::create_symlink(lib / "Book" / "missing.mp3", lib / "Book" / "dangling.mp3");
  ASSERT_EQ(::mkfifo((lib / "Book" / "fifo.mp3").c_str(), 0600), 0);
  fs::create_directories(lib / "Book" / "folder.mp3");

  FileScope scope;
  // The library roots are lib and a relative path, then comes the data folder, then those of its
  // sub-folders that may be served.
  scope.set({{lib, fs::path("relative")}, data, {data / "covers", data / "pcbooks", data / "pccovers"}});

  const std::string L = lib.string();
  const std::string D = data.string();
  struct Row {
    const char* name;
    std::string path;
    std::optional<std::string> content;  // nothing: refused
    std::string type;
  };
  // As the rows show, a path is refused if it is relative or holds a '.' or '..' component or a
  // NUL byte, even where '..' would stay inside. Doubled separators are accepted. Links are judged
  // by the path as handed out and then followed. The target must be a regular file; links into
  // /proc, /dev or /sys are refused, and a target in the data folder opens only inside a served
  // sub-folder.
  const Row rows[] = {
      {"audio file under a root", L + "/Book/01.mp3", "audio", "audio/mpeg"},
      {"extension in upper case", L + "/Book/02.MP3", "loud", "audio/mpeg"},
      {"picture under a root", L + "/Book/cover.png", "png", "image/png"},
      {"doubled separator", L + "//Book//01.mp3", "audio", "audio/mpeg"},
      {"other kinds of file under a root", L + "/Book/notes.txt", std::nullopt, ""},
      {"a JSON file under a root", L + "/Book/library.json", std::nullopt, ""},
      {"neighbour folder with the same prefix", top.string() + "/lib2/x.mp3", std::nullopt, ""},
      {"outside every root", top.string() + "/outside/elsewhere.mp3", std::nullopt, ""},
      {"file linked into the library", L + "/Linked/01.mp3", "linked in", "audio/mpeg"},
      {"folder linked into the library", L + "/LinkedFolder/elsewhere.mp3", "linked in", "audio/mpeg"},
      {"link to process memory", L + "/Book/mem.png", std::nullopt, ""},
      {"link to a process file", L + "/Book/status.mp3", std::nullopt, ""},
      {"link to a device", L + "/Book/zero.mp3", std::nullopt, ""},
      {"link to a kernel setting", L + "/Book/sys.mp3", std::nullopt, ""},
      {"link to the settings file", L + "/Book/settings.mp3", std::nullopt, ""},
      {"link to the cover cache", L + "/Book/cached.jpg", "cached cover", "image/jpeg"},
      {"dangling link", L + "/Book/dangling.mp3", std::nullopt, ""},
      {"FIFO", L + "/Book/fifo.mp3", std::nullopt, ""},
      {"folder with an audio name", L + "/Book/folder.mp3", std::nullopt, ""},
      {"dot-dot out of the root", L + "/Book/../../outside/elsewhere.mp3", std::nullopt, ""},
      {"dot-dot that stays inside", L + "/Linked/../Book/01.mp3", std::nullopt, ""},
      {"dot component", L + "/./Book/01.mp3", std::nullopt, ""},
      {"relative path", "lib/Book/01.mp3", std::nullopt, ""},
      {"relative root is ignored", "relative/x.mp3", std::nullopt, ""},
      {"embedded NUL", L + std::string("/Book/01.mp3\0.txt", 17), std::nullopt, ""},
      {"empty", "", std::nullopt, ""},
      {"cover cache", D + "/covers/c1.jpg", "cached cover", "image/jpeg"},
      {"downloaded PC book", D + "/pcbooks/b1/01.mp3", "downloaded", "audio/mpeg"},
      {"PC cover cache", D + "/pccovers/b1.png", "pc cover", "image/png"},
      {"settings", D + "/settings.json", std::nullopt, ""},
      {"library", D + "/library.json", std::nullopt, ""},
      {"known files", D + "/known.json", std::nullopt, ""},
      {"progress", D + "/progress.json", std::nullopt, ""},
      {"PC link with its token", D + "/pc.json", std::nullopt, ""},
      {"crash log", D + "/crash-native.txt", std::nullopt, ""},
      {"audio file loose in the data folder", D + "/tone.wav", std::nullopt, ""},
      {"web view storage", D + "/webview/localstorage/x.sqlite3", std::nullopt, ""},
      {"picture in the web view storage", D + "/webview/pic.png", std::nullopt, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<OpenFile> file = scope.open(row.path);
    // The row decides whether the path opens at all. For those that open, content, size and media
    // type must match.
    ASSERT_EQ(file.has_value(), row.content.has_value());
    if (!file) continue;
    EXPECT_EQ(read_all(file->fd()), *row.content);
    EXPECT_EQ(file->size(), row.content->size());
    EXPECT_EQ(file->media_type(), row.type);
  }

  // A data folder inside a library folder keeps its own rule.
  scope.set({{top}, data, {data / "covers"}});
  EXPECT_TRUE(scope.open(L + "/Book/01.mp3"));
  EXPECT_TRUE(scope.open(D + "/covers/c1.jpg"));
  EXPECT_FALSE(scope.open(D + "/tone.wav"));
  EXPECT_FALSE(scope.open(D + "/pcbooks/b1/01.mp3"));
}

// status stays 0 when the connection fails or the answer has no blank line ending its head.
struct HttpAnswer {
  int status = 0;
  std::string head;
  std::string body;
};

// Sends one raw HTTP/1.1 request with Connection: close and reads until the server closes, so all
// holds the whole answer. extra must be complete header lines, each ending in CRLF. The status is
// read from offset 9, just past "HTTP/1.1 ", and atoi stops at the space after it.
HttpAnswer http_get(std::uint16_t port, const std::string& target, const std::string& extra = "",
                    const std::string& method = "GET") {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  HttpAnswer answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return answer;
  }
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n";
  ::send(fd, request.data(), request.size(), 0);
  std::string all;
  char buffer[65536];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  std::size_t split = all.find("\r\n\r\n");
  if (split == std::string::npos) return answer;
  answer.head = all.substr(0, split);
  answer.body = all.substr(split + 4);
  answer.status = std::atoi(answer.head.c_str() + 9);
  return answer;
}

// Finds a header by name regardless of case: head and key are lowered to compare. The key starts
// with CRLF, so it matches only a whole name at a line start and never the status line. The value
// is cut from the unlowered head at the same offsets. For the last header, find gives npos and
// substr takes the rest of the head. An absent header gives an empty string.
std::string header(const HttpAnswer& a, const std::string& name) {
  std::string lower_head = a.head;
  for (char& c : lower_head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string key = "\r\n" + name + ": ";
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t at = lower_head.find(key);
  if (at == std::string::npos) return "";
  std::size_t end = a.head.find("\r\n", at + key.size());
  return a.head.substr(at + key.size(), end - at - key.size());
}

class FileServerTest : public ::testing::Test {
 protected:
  // Builds the suite's files once. content_ holds 5000 bytes of i*7 mod 251, so any 251 bytes in a
  // row all differ and a range taken at the wrong offset shows in the body. The server also starts
  // once, with Audio as its only library root; tests that widen the scope set it back.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<fixtures::TempFolder>();
    root_ = folder_->path();
    content_.clear();
    for (int i = 0; i < 5000; ++i) content_ += static_cast<char>(i * 7 % 251);
    fixtures::write_file(root_ / "Audio" / "a b#c.mp3", content_);
    fixtures::write_file(root_ / "Audio" / "empty.mp3", "");
    fixtures::write_file(root_ / "Audiobooks" / "x.mp3", "neighbour");
    fixtures::write_file(root_ / "outside" / "secret.mp3", "secret");
    fixtures::write_file(root_ / "outside" / "linked.mp3", "linked");
    fixtures::write_file(root_ / "data" / "settings.json", "secret");
    fs::create_symlink(root_ / "outside" / "linked.mp3", root_ / "Audio" / "link.mp3");
    fs::create_symlink("/proc/self/mem", root_ / "Audio" / "mem.mp3");
    // Kept for the whole run: the server thread lives until the process ends.
    auto started = FileServer::start();
    ASSERT_TRUE(started.ok()) << started.error().message;
    server_ = started->release();
    server_->scope().set(served({root_ / "Audio"}));
  }

  // Scope for the given library roots, with the suite's data folder and only its covers sub-folder
  // served.
  static ServedFolders served(std::vector<fs::path> roots) {
    return {std::move(roots), root_ / "data", {root_ / "data" / "covers"}};
  }
  static void TearDownTestSuite() { folder_.reset(); }

  // The encoded absolute path starts with '/', which also separates it from the token.
  static std::string target(const fs::path& file) {
    return "/" + server_->token() + percent_encode_path(file.string());
  }

  static inline std::unique_ptr<fixtures::TempFolder> folder_;
  static inline fs::path root_;
  static inline std::string content_;
  static inline FileServer* server_ = nullptr;
};

TEST_F(FileServerTest, UrlCarriesTokenAndEncodedPath) {
  std::string url = server_->file_url("/x/a b#c.mp3");
  EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(server_->port()) + "/" + server_->token() +
                     "/x/a%20b%23c.mp3");
  // The token is 32 characters. In the path, the blank becomes %20 and '#' becomes %23, so the
  // name is not cut at a fragment.
  EXPECT_EQ(server_->token().size(), 32u);
}

// The page holds a Latin-1 name in its record form, and so does the URL;
// the file under the library folder is served, and a real name that looks
// like that form stays a name of its own.
TEST_F(FileServerTest, NameThatIsNotUtf8IsServedFromItsRecordForm) {
  const fs::path file = root_ / "Audio" / "Caf\xE9.mp3";
  fixtures::write_file(file, "latin-1");
  const std::string url = server_->file_url(path_form(file));
  // The byte E9 is not UTF-8, so the record form, and with it the URL, holds the encoded
  // replacement character followed by E9. The server still finds the real file from it.
  EXPECT_TRUE(url.ends_with("/Audio/Caf%EF%BF%BDE9.mp3")) << url;
  const std::string base = "http://127.0.0.1:" + std::to_string(server_->port());
  ASSERT_TRUE(url.starts_with(base));
  HttpAnswer a = http_get(server_->port(), url.substr(base.size()), "");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, "latin-1");

  // A file whose real name is the replacement character followed by E9 must get its own URL and
  // its own content, not the Latin-1 file's.
  const fs::path look_alike = root_ / "Audio" / "Caf\uFFFD" "E9.mp3";
  fixtures::write_file(look_alike, "utf-8");
  const std::string look_alike_url = server_->file_url(path_form(look_alike));
  a = http_get(server_->port(), look_alike_url.substr(base.size()), "");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, "utf-8");
}

TEST_F(FileServerTest, RangeAnswers) {
  fs::path file = root_ / "Audio" / "a b#c.mp3";
  struct Row {
    const char* name;
    std::string range;
    int status;
    std::string content_range;
    std::string body;
  };
  const Row rows[] = {
      {"whole file", "", 200, "", content_},
      {"middle", "Range: bytes=100-199\r\n", 206, "bytes 100-199/5000", content_.substr(100, 100)},
      {"open end", "Range: bytes=4990-\r\n", 206, "bytes 4990-4999/5000", content_.substr(4990)},
      {"suffix", "Range: bytes=-10\r\n", 206, "bytes 4990-4999/5000", content_.substr(4990)},
      {"clamped end", "Range: bytes=4999-9999\r\n", 206, "bytes 4999-4999/5000", content_.substr(4999)},
      {"past the end", "Range: bytes=5000-\r\n", 416, "bytes */5000", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HttpAnswer a = http_get(server_->port(), target(file), row.range);
    EXPECT_EQ(a.status, row.status);
    EXPECT_EQ(header(a, "Content-Range"), row.content_range);
    EXPECT_EQ(a.body, row.body);
    if (row.status != 416) {
      EXPECT_EQ(header(a, "Accept-Ranges"), "bytes");
      EXPECT_EQ(header(a, "Content-Type"), "audio/mpeg");
      EXPECT_EQ(header(a, "Content-Length"), std::to_string(row.body.size()));
    }
  }
}

TEST_F(FileServerTest, LargeFileArrivesWholeInManyChunks) {
  std::string big;
  // 3 MiB plus 17 bytes, so the body spans many reads and ends off a round size. The middle range
  // 1000000-2500000 includes both ends, which makes 1500001 bytes.
  for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i) big += static_cast<char>((i * 131) >> 3);
  fs::path file = root_ / "Audio" / "big.m4b";
  fixtures::write_file(file, big);
  struct Row {
    const char* name;
    std::string range;
    int status;
    std::string body;
  };
  const Row rows[] = {
      {"whole", "", 200, big},
      {"middle", "Range: bytes=1000000-2500000\r\n", 206, big.substr(1000000, 1500001)},
      {"tail", "Range: bytes=-300000\r\n", 206, big.substr(big.size() - 300000)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HttpAnswer a = http_get(server_->port(), target(file), row.range);
    EXPECT_EQ(a.status, row.status);
    EXPECT_EQ(header(a, "Content-Type"), "audio/mp4");
    EXPECT_EQ(a.body.size(), row.body.size());
    // EXPECT_TRUE reports a mismatch without printing both multi-megabyte bodies; the size check
    // above shows the lengths.
    EXPECT_TRUE(a.body == row.body);
  }
  // Removed because every test in the suite shares this folder.
  fs::remove(file);
}

TEST_F(FileServerTest, HeadGivesLengthWithoutBody) {
  // HEAD answers as GET would for the range, 206 with Content-Length 10, but sends no body.
  HttpAnswer a = http_get(server_->port(), target(root_ / "Audio" / "a b#c.mp3"), "Range: bytes=0-9\r\n", "HEAD");
  EXPECT_EQ(a.status, 206);
  EXPECT_EQ(header(a, "Content-Length"), "10");
  EXPECT_EQ(a.body, "");
}

TEST_F(FileServerTest, RefusedRequests) {
  fs::path good = root_ / "Audio" / "a b#c.mp3";
  std::string token = server_->token();
  std::string wrong_token = token;
  // Flipping the first character between a and b gives a token that surely differs.
  wrong_token[0] = wrong_token[0] == 'a' ? 'b' : 'a';
  struct Row {
    const char* name;
    std::string target;
    int status;
  };
  // Token faults give 403. Paths the scope refuses, missing files and the folder itself give 404.
  // No body may contain "secret".
  const Row rows[] = {
      {"no token", percent_encode_path(good.string()), 403},
      {"wrong token", "/" + wrong_token + percent_encode_path(good.string()), 403},
      {"token only", "/" + token, 403},
      {"neighbour folder with the same prefix", target(root_ / "Audiobooks" / "x.mp3"), 404},
      {"outside every folder", target(root_ / "outside" / "secret.mp3"), 404},
      {"dot-dot out of the folder", "/" + token + percent_encode_path((root_ / "Audio").string()) +
                                        "/../outside/secret.mp3", 404},
      {"link to process memory", target(root_ / "Audio" / "mem.mp3"), 404},
      {"data folder file", target(root_ / "data" / "settings.json"), 404},
      {"folder itself", target(root_ / "Audio"), 404},
      {"missing file", target(root_ / "Audio" / "none.mp3"), 404},
      {"encoded dot-dot", "/" + token + percent_encode_path((root_ / "Audio").string()) +
                              "/%2E%2E/outside/secret.mp3", 404},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HttpAnswer a = http_get(server_->port(), row.target);
    EXPECT_EQ(a.status, row.status);
    EXPECT_EQ(a.body.find("secret"), std::string::npos);
  }
  // POST gets 405 even for a file that may be served.
  EXPECT_EQ(http_get(server_->port(), target(good), "", "POST").status, 405);
}

// What the page script does with a path (encodeURIComponent on each name),
// which leaves !'()* as they are where percent_encode_path encodes them.
std::string page_encoding(std::string_view path) {
  // Keeps letters, digits, -_.!~*'() and '/', and writes every other byte, each UTF-8 byte on its
  // own, as '%' with two upper-case hex digits. So "bang!(x)'*" passes unchanged.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || std::string_view("-_.!~*'()/").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Names that hold percent signs, URL delimiters and blanks are served by
// both ways of writing their URL, each file as itself: the path is decoded
// exactly once, so "%41" in a name never turns into "A", nor "+" into a blank.
TEST_F(FileServerTest, NamesWithUrlCharactersAreServedAsThemselves) {
  const fs::path lib = root_ / "Audio";
  // Names come in pairs that a second decode would mix up. page_encoding writes "pct %41 only" as
  // pct%20%2541%20only, and one decode gives the real name back. A second decode would give "pct A
  // only", which also exists with other content. Each name is a folder holding a.mp3 and
  // cover.jpg, and also an .mp3 name under files.
  const char* names[] = {
      "pct %41 only", "pct A only", "pct %2F only", "pct %00 only", "pct %25 only", "pct % only",
      "lone %",       "plus+sign",  "plus sign",    "hash#sign",    "what?",        "semi;colon",
      "a blank",      "bang!(x)'*", "%zz %4",       "all %41%2F%00%25%+#?; !",
  };
  for (const char* name : names) {
    fixtures::write_file(lib / name / "a.mp3", std::string("audio of ") + name);
    fixtures::write_file(lib / name / "cover.jpg", std::string("cover of ") + name);
    fixtures::write_file(lib / "files" / (std::string(name) + ".mp3"), std::string("file ") + name);
  }
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::vector<std::pair<fs::path, std::string>> files = {
        {lib / name / "a.mp3", std::string("audio of ") + name},
        {lib / name / "cover.jpg", std::string("cover of ") + name},
        {lib / "files" / (std::string(name) + ".mp3"), std::string("file ") + name},
    };
    for (const auto& [file, content] : files) {
      SCOPED_TRACE(file.filename().string());
      const std::string form = path_form(file);
      // Each file is asked for under both encodings and must come back with its own content.
      for (const std::string& encoded : {percent_encode_path(form), page_encoding(form)}) {
        SCOPED_TRACE(encoded);
        HttpAnswer a = http_get(server_->port(), "/" + server_->token() + encoded);
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.body, content);
      }
    }
  }
}

// Decoding once opens nothing new: an encoded separator, dot-dot or NUL,
// encoded once or twice, and a token that does not match reach no file
// outside the library folder.
TEST_F(FileServerTest, SingleDecodingReachesNothingOutside) {
  // This folder's name holds the literal text %00, so the NUL rows below have a real file to miss.
  fixtures::write_file(root_ / "Audio" / "pct %00 only" / "a.mp3", "audio of pct %00 only");
  const std::string token = server_->token();
  const std::string lib = "/" + token + percent_encode_path((root_ / "Audio").string());
  std::string upper_token = token;
  for (char& c : upper_token) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string wrong_token = token;
  // Changing only the last character between 0 and 1 gives a token one character off.
  wrong_token.back() = wrong_token.back() == '0' ? '1' : '0';
  const std::string odd_file = percent_encode_path((root_ / "Audio" / "pct %00 only" / "a.mp3").string());
  struct Row {
    const char* name;
    std::string target;
  };
  // Once decoded, %252E%252E is the literal name %2E%2E, not dot-dot, and /a%2500.mp3 names
  // a%00.mp3 rather than holding a NUL. Where a single decode does give '/', '..' or NUL, as with
  // %2F.., %2E%2E or %00, the path is refused like its plain form.
  const Row rows[] = {
      {"encoded separators around dot-dot", lib + "/%2F..%2Foutside/secret.mp3"},
      {"encoded separator after dot-dot", lib + "/..%2Foutside/secret.mp3"},
      {"separators around dot-dot encoded twice", lib + "/%252F..%252Foutside/secret.mp3"},
      {"dot-dot encoded twice", lib + "/%252E%252E/outside/secret.mp3"},
      {"dot-dot and separator encoded twice", lib + "/%252E%252E%252Foutside%252Fsecret.mp3"},
      {"dot-dot in an encoded path", lib + "%2F%2E%2E%2Foutside%2Fsecret.mp3"},
      {"NUL", lib + "/x.mp3%00/../../outside/secret.mp3"},
      {"NUL in the place of a name's %00", lib + "/pct%20%00%20only/a.mp3"},
      {"NUL encoded twice", lib + "/a%2500.mp3"},
      {"wrong token", "/" + wrong_token + odd_file},
      {"token in upper case", "/" + upper_token + odd_file},
      {"token without its separator", "/" + token + odd_file.substr(1)},
      {"encoded separator after the token", "/" + token + "%252F" + odd_file.substr(1)},
      {"data folder", "/" + token + percent_encode_path((root_ / "data" / "settings.json").string())},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HttpAnswer a = http_get(server_->port(), row.target);
    // Any status but 200 and 206 passes. What matters is that neither the outside secret nor the
    // library file's audio appears in the body.
    EXPECT_NE(a.status, 200);
    EXPECT_NE(a.status, 206);
    EXPECT_EQ(a.body.find("secret"), std::string::npos);
    EXPECT_EQ(a.body.find("audio of"), std::string::npos);
  }
}

TEST_F(FileServerTest, LinkInsideTheLibraryIsFollowed) {
  // link.mp3 lies in the library but points to outside/linked.mp3, which no root covers. The link
  // is judged by its own path and served.
  HttpAnswer a = http_get(server_->port(), target(root_ / "Audio" / "link.mp3"));
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, "linked");
  EXPECT_EQ(header(a, "Content-Type"), "audio/mpeg");
}

TEST_F(FileServerTest, EmptyFileAndFolderAddedLater) {
  // An empty file is served with 200 and an empty body, not as an unsatisfiable range.
  HttpAnswer empty = http_get(server_->port(), target(root_ / "Audio" / "empty.mp3"));
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.body, "");
  fs::path later = root_ / "Audiobooks" / "x.mp3";
  // Audiobooks shares the prefix "Audio" but is no root yet, so it gets 404. Once the scope lists
  // it, the same running server serves it.
  EXPECT_EQ(http_get(server_->port(), target(later)).status, 404);
  server_->scope().set(served({root_ / "Audio", root_ / "Audiobooks"}));
  HttpAnswer a = http_get(server_->port(), target(later));
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, "neighbour");
  // Restores the suite's scope so later tests see Audio alone.
  server_->scope().set(served({root_ / "Audio"}));
}

}  // namespace
}  // namespace tavro::shell
