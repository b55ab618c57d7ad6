// The paths the commands hand out for books from the PC, played through the
// real loopback file server as the page plays them: a downloaded file whose
// name holds a real U+FFFD, and a data folder named in Latin-1. Each path is
// the record form of its file, so the server finds the file behind it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/served_files.h"
#include "base/path_form.h"
#include "fixtures/wait.h"
#include "json/reader.h"
#include "pc_network_fixture.h"
#include "pcclient/download_folder.h"
#include "pcclient/pc_http.h"
#include "shell/file_server.h"
#include "text/unicode.h"

namespace tavro::app {
namespace {

namespace fs = std::filesystem;
using fixtures::FakePc;
using testing::NetworkFixture;
using namespace std::chrono_literals;

constexpr char kPng[] = "\x89PNG\r\n\x1a\nrest";

// Kept for the whole run: the server's thread lives until the process ends.
shell::FileServer& file_server() {
  static shell::FileServer* server = [] {
    auto started = shell::FileServer::start();
    EXPECT_TRUE(started.ok()) << started.error().message;
    return started->release();
  }();
  return *server;
}

// The body the file server gives for `path` as the page holds it, or
// "status N" when it answers anything but 200.
std::string served(const std::string& path) {
  shell::FileServer& server = file_server();
  const std::string url = server.file_url(path);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  EXPECT_TRUE(url.starts_with(base)) << url;
  Result<pcclient::PcReply> reply = pcclient::http_get("127.0.0.1", server.port(), url.substr(base.size()), 10s, 0);
  if (!reply) return "no reply: " + reply.error().message;
  if (reply->status() != 200) return "status " + std::to_string(reply->status());
  Result<std::string> body = reply->read_to_end(1 << 20);
  return body ? *body : "broken body: " + body.error().message;
}

const json::Value* book_with_id(const json::Value& library, std::string_view id) {
  const json::Value::Array* books = library.as_array();
  if (!books) return nullptr;
  for (const json::Value& book : *books) {
    const json::Value* found = book.find("id");
    if (found && found->as_string() && *found->as_string() == id) return &book;
  }
  return nullptr;
}

std::string text_of(const json::Value* value) {
  return value && value->as_string() ? *value->as_string() : std::string("(no text)");
}

TEST(PcPaths, EveryPathLeadsToItsFileThroughTheFileServer) {
  struct Row {
    const char* name;
    std::string data_name;  // bytes
    std::string rel;        // the PC's name for the book's file, UTF-8
  };
  const Row rows[] = {
      {"a PC file whose name holds a real U+FFFD", "data", "x\xEF\xBF\xBD" "E9.mp3"},
      {"a data folder named in Latin-1", "h\xE9me", "01.mp3"},
      {"both", "h\xE9me", "cd1/x\xEF\xBF\xBD" "E9.mp3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakePc pc;
    pc.set_books(R"([{"id":"b1","title":"Tide","cover":true,"files":[{"rel":)" + testing::json_text(row.rel) +
                     R"(,"size":5}]}])",
                 "r1");
    pc.set_file("b1", 0, "hello");
    pc.set_cover("b1", kPng);
    NetworkFixture f(pc, testing::patient, row.data_name);
    f.client->set_parent({pc.ip(), pc.http_port(), pc.name(), pc.token()});
    ASSERT_TRUE(f.pc_call("pc_books", R"({"refresh":true})").ok);
    ASSERT_EQ(testing::answer_text(f.pc_call("pc_download", R"({"id":"b1"})")), "ok: null");
    fixtures::wait_until([&] { return f.pc_call("library").text.find("\"pc:b1\"") != std::string::npos; });
    file_server().scope().set(served_folders(f.state().lock()));

    const std::string library = f.pc_call("library").text;
    EXPECT_TRUE(text::is_valid_utf8(library));
    const json::Value listed = testing::Result{true, true, library}.value();
    const json::Value* book = book_with_id(listed, "pc:b1");
    ASSERT_NE(book, nullptr) << text::to_valid_utf8(library);
    const fs::path folder = pcclient::book_folder(f.data(), "b1");
    EXPECT_EQ(native_path(text_of(book->find("dir"))), folder);
    const json::Value* files = book->find("files");
    ASSERT_TRUE(files && files->as_array() && files->as_array()->size() == 1);
    const std::string file_path = text_of(files->as_array()->front().find("path"));
    EXPECT_EQ(native_path(file_path), *pcclient::safe_join(folder, row.rel));
    EXPECT_EQ(served(file_path), "hello");
    EXPECT_EQ(text_of(files->as_array()->front().find("rel")), row.rel) << "the PC's own name, as it gave it";
    EXPECT_EQ(served(text_of(book->find("cover"))), kPng);

    const testing::Result pc_cover = f.pc_call("pc_cover", R"({"id":"b1"})");
    ASSERT_TRUE(pc_cover.ok) << pc_cover.text;
    EXPECT_TRUE(text::is_valid_utf8(pc_cover.text));
    const json::Value pc_cover_path = pc_cover.value();
    EXPECT_EQ(served(text_of(&pc_cover_path)), kPng);
    // The cache's answer the second time, without asking the PC.
    const testing::Result cached = f.pc_call("pc_cover", R"({"id":"b1"})");
    EXPECT_EQ(cached.text, pc_cover.text);
    EXPECT_EQ(pc.requests_for("/child/bookcover").size(), 2u) << "one for the download, one for the cache";

    const testing::Result cover = f.pc_call("cover", R"({"id":"pc:b1"})");
    ASSERT_TRUE(cover.ok) << cover.text;
    const json::Value cover_path = cover.value();
    EXPECT_EQ(text_of(&cover_path), text_of(book->find("cover")));
    EXPECT_EQ(served(text_of(&cover_path)), kPng);

    // The data folder as list_dirs hands it out leads back to it too.
    const testing::Result listing =
        f.pc_call("list_dirs", "{\"path\":" + testing::json_text(path_form(f.data().parent_path())) + "}");
    ASSERT_TRUE(listing.ok) << listing.text;
    const json::Value listed_dirs = listing.value();
    const json::Value::Array* entries = listed_dirs.as_array();
    ASSERT_TRUE(entries && entries->size() == 1) << listing.text;
    EXPECT_EQ(native_path(text_of(entries->front().find("path"))), f.data());
  }
}

}  // namespace
}  // namespace tavro::app
