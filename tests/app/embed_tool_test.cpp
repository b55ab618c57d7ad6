// The build tool that embeds the web files: run on a folder made here, its
// output names every file once, gives each page script its hash expression,
// and lets a later folder replace an earlier one's file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fixtures/temp_folder.h"
#include "fixtures/script_hash.h"

namespace {

namespace fs = std::filesystem;
namespace fixtures = tavro::fixtures;

using fixtures::write_file;
using tavro::fixtures::script_hash;

TEST(EmbedTool, WritesTableAndScriptHashes) {
  fixtures::TempFolder folder;
  const fs::path& root = folder.path();
  const std::string app_module = "export const v = () => '0.1.36';\n";
  const std::string page_script = "import './app-Dgz9HyS6.js';\nconsole.log('page');\n";
  write_file(root / "a/index.html", "<!doctype html>");
  write_file(root / "a/assets/app-Dgz9HyS6.js", app_module);
  write_file(root / "a/assets/index-UcqZvciH.js", "old");
  write_file(root / "a/.hidden", "skip me");
  write_file(root / "b/assets/index-UcqZvciH.js", page_script);
  write_file(root / "icon.png", "PNG");
  fs::path out = root / "out.cpp";
  std::string command = std::string(TAVRO_EMBED_TOOL) + " " + out.string() + " " + (root / "icon.png").string() +
                        " " + (root / "a").string() + " " + (root / "b").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string source = fixtures::read_text(out).value_or("");

  std::string hashes = "{\"" + script_hash(app_module) + "\", \"" + script_hash(page_script) + "\"}";
  EXPECT_NE(source.find(hashes), std::string::npos) << hashes;
  EXPECT_EQ(script_hash(app_module).size(), 53u);
  for (const char* key : {"\"/index.html\"", "\"/assets/app-Dgz9HyS6.js\"", "\"/assets/index-UcqZvciH.js\""}) {
    SCOPED_TRACE(key);
    std::size_t first = source.find(key);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(source.find(key, first + 1), std::string::npos);
  }
  EXPECT_EQ(source.find(".hidden"), std::string::npos);
  EXPECT_NE(source.find("kTable, 3)"), std::string::npos);
}

TEST(EmbedTool, StopsOnWhatItCannotRead) {
  fixtures::TempFolder folder;
  const fs::path& root = folder.path();
  write_file(root / "web/index.html", "<!doctype html>");
  write_file(root / "icon.png", "PNG");
  struct Row {
    const char* name;
    fs::path icon;
    fs::path web;
    bool ok;
  };
  const Row rows[] = {
      {"readable icon and folder", root / "icon.png", root / "web", true},
      {"missing icon", root / "no-icon.png", root / "web", false},
      {"folder given as the icon", root / "web", root / "web", false},
      {"missing web folder", root / "icon.png", root / "no-web", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string command = std::string(TAVRO_EMBED_TOOL) + " " + (root / "out.cpp").string() + " " +
                          row.icon.string() + " " + row.web.string() + " 2>/dev/null";
    int status = std::system(command.c_str());
    EXPECT_EQ(status == 0, row.ok) << status;
  }
}

}  // namespace
