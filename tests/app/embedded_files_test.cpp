// The web files the build embeds: every file of dist/ and of the bundled page
// comes back byte for byte, the page document is dist's own, the page's files
// are served with their types, and the script hashes match what is served.

#include "app/embedded_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/script_hash.h"
#include "fixtures/temp_folder.h"
#include "shell/asset_request.h"

namespace tavro::shell {
namespace {

namespace fs = std::filesystem;

// Walks dist and the page folder together: each regular file's key is '/' plus its path relative
// to its folder, and its stored brotli bytes must unpack to the file's bytes.
TEST(EmbeddedFiles, EveryWebFileDecompressesToItsSourceBytes) {
  AssetSet set = app::embedded_web_files();
  std::size_t files = 0;
  for (const char* root : {TAVRO_DIST_DIR, TAVRO_PAGE_DIR}) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      // generic_string writes '/' between parts whatever the system's separator.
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
  // Equal counts mean the table holds nothing beyond these files and that no key is shared by the
  // two folders, since a shared one would be counted twice but stored once.
  EXPECT_EQ(set.table.size(), files);
  // Strictly rising keys: the table is sorted and has no key twice.
  for (std::size_t i = 1; i < set.table.size(); ++i) EXPECT_LT(set.table[i - 1].key, set.table[i].key);
}

TEST(EmbeddedFiles, PageDocumentIsServedWhole) {
  // The bare root is answered with the page document under its own key.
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
  // A search for the bare tag: every script tag must carry attributes, as the module tag above
  // does.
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
    // The served bytes are the unpacked file, with the content type chosen for its key.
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
  // script_hashes is in the order app module then page script, the same order the build tool
  // writes them.
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(scripts[i]);
    auto served = serve_asset(set, scripts[i]);
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(set.script_hashes[i], fixtures::script_hash(served->bytes));
    EXPECT_EQ(set.script_hashes[i].size(), 53u);
  }
}

}  // namespace
}  // namespace tavro::shell
