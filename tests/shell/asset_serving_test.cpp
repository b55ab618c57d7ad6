// Serving web files from Brotli streams: a damaged stream is refused, the
// request path finds its file through the fallbacks, and the content types.

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "shell/asset_request.h"

namespace tavro::shell {
namespace {

// Compresses at quality 5. size goes in as the buffer's room (the worst-case bound plus 64 bytes)
// and comes back as the stream's real length, which the vector is then cut to.
std::vector<std::uint8_t> compress(std::string_view bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size()) + 64;
  std::vector<std::uint8_t> out(size);
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                    reinterpret_cast<const std::uint8_t*>(bytes.data()), &size, out.data()));
  out.resize(size);
  return out;
}

// The whole stream gives back its input. A stream short of its last byte, and one with a byte
// after its end, both give no value.
TEST(AssetSet, DamagedStreamIsRefused) {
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
  // All streams are built before the table, which pairs each key with the stream at the same index
  // of kFiles.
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
  // Each path tries the candidates from asset_candidates in turn, ending at /index.html.
  // "/manual//" drops one slash to "/manual/", which is no key even with ".html" or "/index.html"
  // added, so the main page is served. "/about%zz" keeps its broken escape and falls through the
  // same way.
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
    // The body must equal the decompressed stream stored under the expected key.
    EXPECT_EQ(served->bytes, *decompress_brotli(expected->brotli));
  }
}

TEST(AssetRequest, CandidatesInOrder) {
  // A trailing slash is dropped before the suffixes are added. An empty path becomes /index.html,
  // which then takes the same suffixes.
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
    // Chosen by extension. A key without one gets application/octet-stream.
    EXPECT_EQ(content_type_for(row.key), row.type);
  }
}

TEST(AssetRequest, PercentDecode) {
  // Hex digits in either case decode. A lone '%', a single digit or a non-hex digit stays as
  // written. Decoded bytes are not checked as UTF-8, so %C3%A9 gives two raw bytes.
  EXPECT_EQ(percent_decode("a%20b%2fc"), "a b/c");
  EXPECT_EQ(percent_decode("%"), "%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%G1x"), "%G1x");
  EXPECT_EQ(percent_decode("%C3%A9"), "\xC3\xA9");
}

}  // namespace
}  // namespace tavro::shell
