// The web files the build embeds: every file of dist/ comes back byte for
// byte, and the page document is served whole.

#include "app/embedded_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/temp_folder.h"
#include "shell/asset_request.h"

namespace tavro::shell {
namespace {

namespace fs = std::filesystem;

TEST(EmbeddedFiles, EveryDistFileDecompressesToItsSourceBytes) {
  AssetSet set = app::embedded_web_files();
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(TAVRO_DIST_DIR)) {
    if (!entry.is_regular_file()) continue;
    std::string key = "/" + fs::relative(entry.path(), TAVRO_DIST_DIR).generic_string();
    SCOPED_TRACE(key);
    ++files;
    const Asset* asset = find_asset(set, key);
    ASSERT_NE(asset, nullptr);
    auto bytes = decompress_brotli(asset->brotli);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, fixtures::read_text(entry.path()));
  }
  EXPECT_EQ(set.table.size(), files);
  for (std::size_t i = 1; i < set.table.size(); ++i) EXPECT_LT(set.table[i - 1].key, set.table[i].key);
}

TEST(EmbeddedFiles, PageDocumentIsServedWhole) {
  auto served = serve_asset(app::embedded_web_files(), "/");
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->key, "/index.html");
  EXPECT_EQ(served->bytes, fixtures::read_text(fs::path(TAVRO_DIST_DIR) / "index.html"));
  EXPECT_EQ(served->content_type, "text/html");
  EXPECT_NE(served->bytes.find("<title>TAVRO Books</title>"), std::string::npos);
  EXPECT_NE(served->bytes.find("<div id=\"app\"></div>"), std::string::npos);
  // The only scripts are external modules: no inline code.
  EXPECT_NE(served->bytes.find("<script type=\"module\" crossorigin src=\"/assets/index-UcqZvciH.js\"></script>"),
            std::string::npos);
  EXPECT_EQ(served->bytes.find("<script>"), std::string::npos);
}

}  // namespace
}  // namespace tavro::shell
