// The embedded web files: every file of dist/ and of the bundled page comes
// back byte for byte, the script hashes match what is served, the request path
// finds its file through the fallbacks, and the content types.

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/embedded_files.h"
#include "fixtures/temp_folder.h"
#include "shell/asset_request.h"
#include "shell/sha256_source.h"

namespace tavro::shell {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> compress(std::string_view bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 64;
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                    reinterpret_cast<const std::uint8_t*>(bytes.data()), &size, out.data()));
  out.resize(size);
  return out;
}

TEST(EmbeddedFiles, EveryWebFileDecompressesToItsSourceBytes) {
  AssetSet set = app::embedded_web_files();
  std::size_t files = 0;
  for (const char* root : {TAVRO_DIST_DIR, TAVRO_PAGE_DIR}) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::string key = "/" + fs::relative(entry.path(), root).generic_string();
      SCOPED_TRACE(key);
      ++files;
      const Asset* asset = find_asset(set, key);
      ASSERT_NE(asset, nullptr);
      auto bytes = decompress_brotli(asset->brotli);
      ASSERT_TRUE(bytes.has_value());
      EXPECT_EQ(*bytes, fixtures::read_text(entry.path()));
    }
  }
  EXPECT_EQ(set.table.size(), files);
  for (std::size_t i = 1; i < set.table.size(); ++i) EXPECT_LT(set.table[i - 1].key, set.table[i].key);
}

TEST(EmbeddedFiles, PageDocumentIsServedWhole) {
  auto served = serve_asset(app::embedded_web_files(), "/");
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->key, "/index.html");
  EXPECT_EQ(served->bytes.size(), 498u);
  EXPECT_EQ(served->content_type, "text/html");
  EXPECT_NE(served->bytes.find("<title>TAVRO Books</title>"), std::string::npos);
  EXPECT_NE(served->bytes.find("<div id=\"app\"></div>"), std::string::npos);
  // The only scripts are external modules: no inline code.
  EXPECT_NE(served->bytes.find("<script type=\"module\" crossorigin src=\"/assets/index-UcqZvciH.js\"></script>"),
            std::string::npos);
  EXPECT_EQ(served->bytes.find("<script>"), std::string::npos);
}

TEST(EmbeddedFiles, PageScriptsStyleSheetAndNoticesAreServed) {
  AssetSet set = app::embedded_web_files();
  struct Row {
    const char* path;
    const char* type;
  };
  const Row rows[] = {
      {"/assets/index-UcqZvciH.js", "text/javascript"},
      {"/assets/app-Dgz9HyS6.js", "text/javascript"},
      {"/assets/index-k8GnGVfH.css", "text/css"},
      {"/THIRD-PARTY-NOTICES.txt", "text/plain"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    auto served = serve_asset(set, row.path);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->key, row.path);
    EXPECT_EQ(served->content_type, row.type);
    EXPECT_FALSE(served->bytes.empty());
  }
}

TEST(EmbeddedFiles, ScriptHashesAreThoseOfTheServedScripts) {
  AssetSet set = app::embedded_web_files();
  const char* scripts[] = {"/assets/app-Dgz9HyS6.js", "/assets/index-UcqZvciH.js"};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(scripts[i]);
    auto served = serve_asset(set, scripts[i]);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(set.script_hashes[i], shell_test::script_hash(served->bytes));
    EXPECT_EQ(set.script_hashes[i].size(), 53u);
  }
}

TEST(EmbeddedFiles, DamagedStreamIsRefused) {
  std::vector<std::uint8_t> stream = compress("hello, brotli");
  ASSERT_TRUE(decompress_brotli(stream).has_value());
  EXPECT_EQ(*decompress_brotli(stream), "hello, brotli");
  std::vector<std::uint8_t> cut(stream.begin(), stream.end() - 1);
  EXPECT_FALSE(decompress_brotli(cut).has_value());
  std::vector<std::uint8_t> extra = stream;
  extra.push_back(0);
  EXPECT_FALSE(decompress_brotli(extra).has_value());
}

class FallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [key, body] : kFiles) streams_.push_back(compress(body));
    for (std::size_t i = 0; i < std::size(kFiles); ++i) table_.push_back({kFiles[i].first, streams_[i]});
    set_ = {table_, {"", ""}};
  }

  static constexpr std::pair<std::string_view, std::string_view> kFiles[] = {
      {"/about.html", "about page"},
      {"/assets/app.js", "console.log(1)"},
      {"/docs/a b.txt", "spaced"},
      {"/index.html", "main page"},
      {"/manual/img/x.png", "png bytes"},
      {"/manual/index.html", "manual page"},
  };
  std::vector<std::vector<std::uint8_t>> streams_;
  std::vector<Asset> table_;
  AssetSet set_;
};

TEST_F(FallbackTest, RequestPathFindsItsFile) {
  struct Row {
    const char* name;
    const char* path;
    const char* key;
    const char* type;
  };
  const Row rows[] = {
      {"empty path", "", "/index.html", "text/html"},
      {"root", "/", "/index.html", "text/html"},
      {"exact file", "/assets/app.js", "/assets/app.js", "text/javascript"},
      {"html added", "/about", "/about.html", "text/html"},
      {"folder with slash", "/manual/", "/manual/index.html", "text/html"},
      {"folder without slash", "/manual", "/manual/index.html", "text/html"},
      {"picture", "/manual/img/x.png", "/manual/img/x.png", "image/png"},
      {"escaped blank", "/docs/a%20b.txt", "/docs/a b.txt", "text/plain"},
      {"unknown path", "/nothing/here", "/index.html", "text/html"},
      {"only one slash dropped", "/manual//", "/index.html", "text/html"},
      {"escaped slash is a slash", "/manual%2Findex.html", "/manual/index.html", "text/html"},
      {"broken escape kept", "/about%zz", "/index.html", "text/html"},
      {"no leading slash", "about", "/about.html", "text/html"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto served = serve_asset(set_, row.path);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->key, row.key);
    EXPECT_EQ(served->content_type, row.type);
    auto expected = find_asset(set_, row.key);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(served->bytes, *decompress_brotli(expected->brotli));
  }
}

TEST(AssetRequest, CandidatesInOrder) {
  EXPECT_EQ(asset_candidates("/manual/"),
            (std::vector<std::string>{"/manual", "/manual.html", "/manual/index.html", "/index.html"}));
  EXPECT_EQ(asset_candidates(""), (std::vector<std::string>{"/index.html", "/index.html.html",
                                                             "/index.html/index.html", "/index.html"}));
}

TEST(AssetRequest, ContentTypes) {
  struct Row {
    const char* key;
    const char* type;
  };
  const Row rows[] = {
      {"/index.html", "text/html"},   {"/assets/index-UcqZvciH.js", "text/javascript"},
      {"/assets/index-k8GnGVfH.css", "text/css"}, {"/manual/img/book.png", "image/png"},
      {"/THIRD-PARTY-NOTICES.txt", "text/plain"}, {"/blob", "application/octet-stream"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(content_type_for(row.key), row.type);
  }
}

TEST(AssetRequest, PercentDecode) {
  EXPECT_EQ(percent_decode("a%20b%2fc"), "a b/c");
  EXPECT_EQ(percent_decode("%"), "%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%G1x"), "%G1x");
  EXPECT_EQ(percent_decode("%C3%A9"), "\xC3\xA9");
}

}  // namespace
}  // namespace tavro::shell
