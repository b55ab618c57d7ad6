// The build tool that embeds the web files and the icon's pictures: run on a
// folder made here, its output names every file once, gives each page script
// its hash expression, lets a later folder replace an earlier one's file, and
// carries every picture of the icon file; what it cannot read stops it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/temp_folder.h"
#include "fixtures/script_hash.h"

namespace {

namespace fs = std::filesystem;
namespace fixtures = tavro::fixtures;

using fixtures::write_file;
using tavro::fixtures::script_hash;

// The eight PNG signature bytes, with the length given outright; a picture starting with them is
// taken as PNG, while the 40 'B' bytes used below lack them and are refused.
constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Two bytes, low byte first: le16(0x0102) gives 0x02 then 0x01; the shift binds tighter than the
// mask.
std::string le16(unsigned v) { return {char(v & 0xff), char(v >> 8 & 0xff)}; }
// Low half first, then high half, so the result is four little-endian bytes.
std::string le32(unsigned v) { return le16(v & 0xffff) + le16(v >> 16); }

// An ICO file: its header, one 16-byte directory entry per picture (size,
// offset; `shift` moves every offset), then the pictures.
std::string ico(const std::vector<std::string>& pictures, unsigned shift = 0) {
  // Six header bytes: zero, the type 1 that the icons test reads as an icon, and the picture
  // count.
  std::string head = le16(0) + le16(1) + le16(static_cast<unsigned>(pictures.size()));
  std::string body;
  // The first picture starts after the header and every entry: with two pictures that is 6 + 32 =
  // 38.
  unsigned offset = 6 + 16 * static_cast<unsigned>(pictures.size());
  for (const std::string& picture : pictures) {
    // Four zero bytes, then 1 and 32 (the bits per pixel the icons test checks), the picture's
    // size and its offset moved by shift.
    head += std::string(4, '\0') + le16(1) + le16(32) + le32(static_cast<unsigned>(picture.size())) +
            le32(offset + shift);
    // Pictures lie back to back in order; shift changes only the stored offsets, so with shift 1
    // the last picture is said to end one byte past the file.
    offset += static_cast<unsigned>(picture.size());
    body += picture;
  }
  return head + body;
}

TEST(EmbedTool, WritesTableAndScriptHashes) {
  fixtures::TempFolder folder;
  const fs::path& root = folder.path();
  const std::string app_module = "export const v = () => '0.1.36';\n";
  const std::string page_script = "import './app-Dgz9HyS6.js';\nconsole.log('page');\n";
  write_file(root / "a/index.html", "<!doctype html>");
  write_file(root / "a/assets/app-Dgz9HyS6.js", app_module);
  // Replaced by b's file of the same name, whose text is what the hash list below must hold.
  write_file(root / "a/assets/index-UcqZvciH.js", "old");
  write_file(root / "a/.hidden", "skip me");
  write_file(root / "b/assets/index-UcqZvciH.js", page_script);
  write_file(root / "icon.ico", ico({std::string(kPngSignature) + "small", std::string(kPngSignature) + "large"}));
  fs::path out = root / "out.cpp";
  // Arguments: output file, icon file, then the web folders in order, a later one overriding an
  // earlier one.
  std::string command = std::string(TAVRO_EMBED_TOOL) + " " + out.string() + " " + (root / "icon.ico").string() +
                        " " + (root / "a").string() + " " + (root / "b").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  // An output that cannot be read becomes empty text, so every search below fails rather than the
  // test stopping.
  std::string source = fixtures::read_text(out).value_or("");

  std::string hashes = "{\"" + script_hash(app_module) + "\", \"" + script_hash(page_script) + "\"}";
  EXPECT_NE(source.find(hashes), std::string::npos) << hashes;
  EXPECT_EQ(script_hash(app_module).size(), 53u);
  // Each key is found, and a search from one past its first place finds no second copy, though
  // index-UcqZvciH.js sits in both folders.
  for (const char* key : {"\"/index.html\"", "\"/assets/app-Dgz9HyS6.js\"", "\"/assets/index-UcqZvciH.js\""}) {
    SCOPED_TRACE(key);
    std::size_t first = source.find(key);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(source.find(key, first + 1), std::string::npos);
  }
  EXPECT_EQ(source.find(".hidden"), std::string::npos);
  // Three entries: index.html and the two scripts; .hidden and the shared name add none.
  EXPECT_NE(source.find("kTable, 3)"), std::string::npos);
  // Both pictures, in the file's order: "small" and "large" as byte lists.
  EXPECT_NE(source.find("kIcons[] = {icon0, icon1, }"), std::string::npos);
  EXPECT_NE(source.find("icon0[] = {\n137,80,78,71,13,10,26,10,115,109,97,108,108,}"), std::string::npos) << source;
  EXPECT_NE(source.find("icon1[] = {\n137,80,78,71,13,10,26,10,108,97,114,103,101,}"), std::string::npos);
}

TEST(EmbedTool, StopsOnWhatItCannotRead) {
  fixtures::TempFolder folder;
  const fs::path& root = folder.path();
  write_file(root / "web/index.html", "<!doctype html>");
  const std::string png = std::string(kPngSignature) + "picture";
  write_file(root / "icon.ico", ico({png}));
  write_file(root / "icon.png", png);
  write_file(root / "empty.ico", ico({}));
  // Offsets moved by one, so the picture reaches one byte past the file's end.
  write_file(root / "past-end.ico", ico({png}, 1));
  write_file(root / "bitmap.ico", ico({std::string(40, 'B')}));
  std::string cut = ico({png, png});
  // Thirty bytes: a header counting two pictures, the first 16-byte entry, and half of the second.
  write_file(root / "cut.ico", cut.substr(0, 6 + 16 + 8));
  struct Row {
    const char* name;
    fs::path icon;
    fs::path web;
    bool ok;
  };
  const Row rows[] = {
      {"readable icon and folder", root / "icon.ico", root / "web", true},
      {"missing icon", root / "no-icon.ico", root / "web", false},
      {"folder given as the icon", root / "web", root / "web", false},
      {"a PNG file given as the icon", root / "icon.png", root / "web", false},
      {"an icon file with no picture", root / "empty.ico", root / "web", false},
      {"a picture past the end of the file", root / "past-end.ico", root / "web", false},
      {"a bitmap picture", root / "bitmap.ico", root / "web", false},
      {"a directory cut short", root / "cut.ico", root / "web", false},
      {"missing web folder", root / "icon.ico", root / "no-web", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The tool's error text is thrown away; only its exit status is checked.
    std::string command = std::string(TAVRO_EMBED_TOOL) + " " + (root / "out.cpp").string() + " " +
                          row.icon.string() + " " + row.web.string() + " 2>/dev/null";
    int status = std::system(command.c_str());
    EXPECT_EQ(status == 0, row.ok) << status;
  }
}

}  // namespace
