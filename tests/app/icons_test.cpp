// The icon pictures: the embedded window icon is the program file icon's six
// RGBA PNG pictures, that file holds them, and every packaging icon that the
// context names exists.

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/build_context.h"
#include "app/embedded_files.h"
#include "base/byte_cursor.h"

namespace tavro::app {
namespace {

namespace fs = std::filesystem;

struct PngFacts {
  std::vector<std::string> chunks;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int depth = 0;
  int colour_type = -1;
};

// The chunk types in order and the header's fields; empty on a bad signature
// or a chunk that runs past the end.
PngFacts png_facts(std::span<const std::uint8_t> png) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  PngFacts facts;
  if (png.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin())) return {};
  const ByteCursor bytes(std::as_bytes(png));
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    std::uint32_t length = bytes.u32_at(at);
    if (length > png.size() - at - 12) return {};
    std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
    if (type == "IHDR" && length >= 13) {
      facts.width = bytes.u32_at(at + 8);
      facts.height = bytes.u32_at(at + 12);
      facts.depth = png[at + 16];
      facts.colour_type = png[at + 17];
    }
    facts.chunks.push_back(type);
    at += 12 + length;
  }
  return facts;
}

std::vector<std::uint8_t> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One picture per size, as drawn for that size. GDK on X11 drops every
// picture of a window's icon list past 2^18 values (two per picture, one per
// pixel), so a 512 px picture alone is never shown; the largest is 256.
TEST(Icons, WindowIconIsTheProgramFileIconsPictures) {
  std::span<const std::span<const std::uint8_t>> pngs = window_icon_pngs();
  const int sizes[] = {16, 24, 32, 48, 64, 256};
  ASSERT_EQ(pngs.size(), std::size(sizes));
  std::size_t pixels = 0;
  for (std::size_t i = 0; i < pngs.size(); ++i) {
    SCOPED_TRACE(sizes[i]);
    PngFacts facts = png_facts(pngs[i]);
    EXPECT_EQ(facts.depth, 8);
    EXPECT_EQ(facts.colour_type, 6);  // RGBA

    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    ASSERT_NE(loader, nullptr);
    bool decoded = gdk_pixbuf_loader_write(loader, pngs[i].data(), pngs[i].size(), nullptr);
    decoded = gdk_pixbuf_loader_close(loader, nullptr) && decoded;
    GdkPixbuf* picture = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(picture), sizes[i]);
    EXPECT_EQ(gdk_pixbuf_get_height(picture), sizes[i]);
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(picture));
    pixels += 2 + std::size_t(sizes[i]) * std::size_t(sizes[i]);
    g_object_unref(loader);
  }
  EXPECT_LE(pixels, std::size_t{1} << 18);
}

TEST(Icons, ProgramFileIconHoldsSixPngImages) {
  std::vector<std::uint8_t> ico = read_bytes(fs::path(TAVRO_ICONS_DIR) / "icon.ico");
  ASSERT_GE(ico.size(), 6u);
  auto le16 = [&](std::size_t at) { return ico[at] | (ico[at + 1] << 8); };
  auto le32 = [&](std::size_t at) { return std::uint32_t(le16(at)) | (std::uint32_t(le16(at + 2)) << 16); };
  EXPECT_EQ(le16(0), 0);
  EXPECT_EQ(le16(2), 1);  // icon, not cursor
  ASSERT_EQ(le16(4), 6);
  const std::uint32_t sizes[] = {16, 24, 32, 48, 64, 256};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(sizes[i]);
    std::size_t entry = 6 + 16 * i;
    ASSERT_LE(entry + 16, ico.size());
    std::uint32_t side = ico[entry] == 0 ? 256 : ico[entry];  // 0 stands for 256
    EXPECT_EQ(side, sizes[i]);
    EXPECT_EQ(le16(entry + 6), 32);  // bits per pixel
    std::uint32_t length = le32(entry + 8);
    std::uint32_t offset = le32(entry + 12);
    ASSERT_LE(std::uint64_t{offset} + length, ico.size());
    PngFacts facts = png_facts(std::span<const std::uint8_t>(ico).subspan(offset, length));
    ASSERT_FALSE(facts.chunks.empty()) << "not a PNG";
    EXPECT_EQ(facts.width, sizes[i]);
    EXPECT_EQ(facts.height, sizes[i]);
    EXPECT_EQ(facts.colour_type, 6);
  }
}

TEST(Icons, PackagingIconsExist) {
  shell::AppContext c = build_context(embedded_web_files());
  EXPECT_FALSE(c.icon_files.empty());
  for (const std::string& name : c.icon_files) {
    SCOPED_TRACE(name);
    std::error_code ec;
    EXPECT_TRUE(fs::is_regular_file(fs::path(TAVRO_ICONS_DIR).parent_path() / name, ec));
  }
}

}  // namespace
}  // namespace tavro::app
