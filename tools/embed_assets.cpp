// embed_assets: writes the C++ source that carries the web files and the window
// icon's pictures inside the executable.
//
//   embed_assets <out.cpp> <icon.ico> <web folder>...
//
// The icon file is the program file's icon: each of its pictures, which must
// be PNG images, is embedded as it is, in the file's order, so that windows
// get every size the desktop may ask for.
// Every regular file under each web folder (names beginning with "." skipped)
// becomes one entry keyed by "/" and its path inside the folder; a later folder
// replaces an earlier folder's entry with the same key. Each file is stored as
// one Brotli stream, also where the stream comes out larger than the file.
// The two page scripts also get their "'sha256-<base64>'" source expressions.

#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A file that cannot be read stops the build rather than embedding nothing.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::error_code ec;
  std::uintmax_t size = fs::file_size(path, ec);  // also fails for a folder
  if (ec || !in.is_open() || bytes.size() != size) {
    std::fprintf(stderr, "embed_assets: cannot read %s\n", path.string().c_str());
    std::exit(1);
  }
  return bytes;
}

std::string brotli(const std::string& bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    std::fprintf(stderr, "embed_assets: compression failed\n");
    std::exit(1);
  }
  out.resize(size);
  return out;
}

// The "'sha256-<base64>'" source expression of a script, as a page's
// content security policy names it.
std::string script_hash(const std::string& bytes) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
  guint8 digest[32];
  gsize size = sizeof digest;
  g_checksum_get_digest(sum, digest, &size);
  g_checksum_free(sum);
  gchar* encoded = g_base64_encode(digest, size);
  std::string text = std::string("'sha256-") + encoded + "'";
  g_free(encoded);
  return text;
}

std::uint32_t little_endian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

[[noreturn]] void bad_icon(const fs::path& path, const char* why) {
  std::fprintf(stderr, "embed_assets: %s: %s\n", path.string().c_str(), why);
  std::exit(1);
}

// The PNG pictures of an ICO file: its directory of 16-byte entries after a
// 6-byte header, each naming the size and offset of one picture.
std::vector<std::string> ico_pictures(const fs::path& path) {
  static constexpr char kPng[] = "\x89PNG\r\n\x1a\n";
  const std::string bytes = read_file(path);
  if (bytes.size() < 6 || little_endian(bytes, 0, 2) != 0 || little_endian(bytes, 2, 2) != 1) {
    bad_icon(path, "not an icon file");
  }
  const std::size_t count = little_endian(bytes, 4, 2);
  if (count == 0) bad_icon(path, "the icon file holds no picture");
  if (bytes.size() < 6 + 16 * count) bad_icon(path, "the icon file's directory is cut short");
  std::vector<std::string> pictures;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    const std::uint64_t size = little_endian(bytes, entry + 8, 4);
    const std::uint64_t offset = little_endian(bytes, entry + 12, 4);
    if (offset + size > bytes.size()) bad_icon(path, "a picture runs past the end of the icon file");
    std::string picture = bytes.substr(offset, size);
    if (!picture.starts_with(std::string_view(kPng, sizeof kPng - 1))) bad_icon(path, "a picture is not a PNG image");
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

void write_bytes(std::ofstream& out, const std::string& name, const std::string& bytes) {
  out << "alignas(16) const std::uint8_t " << name << "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out << "\n";
    out << static_cast<unsigned>(static_cast<std::uint8_t>(bytes[i])) << ",";
  }
  if (bytes.empty()) out << "0";
  out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: embed_assets <out.cpp> <icon.ico> <web folder>...\n");
    return 2;
  }
  const std::vector<std::string> icons = ico_pictures(argv[2]);
  std::map<std::string, fs::path> files;  // sorted by key, byte order
  for (int i = 3; i < argc; ++i) {
    fs::path root(argv[i]);
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      std::string name = it->path().filename().string();
      if (name.starts_with(".")) {
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      if (!it->is_regular_file()) continue;
      files["/" + fs::relative(it->path(), root).generic_string()] = it->path();
    }
  }

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << "// Generated by tools/embed_assets; do not edit.\n"
         "#include <cstdint>\n#include <span>\n#include \"app/embedded_files.h\"\n\n"
         "namespace {\n";
  std::array<std::string, 2> hashes;
  constexpr std::array<const char*, 2> kScripts = {"/assets/app-Dgz9HyS6.js", "/assets/index-UcqZvciH.js"};
  int n = 0;
  for (const auto& [key, path] : files) {
    std::string bytes = read_file(path);
    for (std::size_t h = 0; h < kScripts.size(); ++h) {
      if (key == kScripts[h]) hashes[h] = script_hash(bytes);
    }
    write_bytes(out, "file" + std::to_string(n++), brotli(bytes));
  }
  for (std::size_t i = 0; i < icons.size(); ++i) write_bytes(out, "icon" + std::to_string(i), icons[i]);
  out << "const std::span<const std::uint8_t> kIcons[] = {";
  for (std::size_t i = 0; i < icons.size(); ++i) out << "icon" << i << ", ";
  out << "};\n";
  out << "const tavro::shell::Asset kTable[] = {\n";
  n = 0;
  for (const auto& [key, path] : files) {
    out << "  {\"" << key << "\", {file" << n << ", sizeof file" << n << "}},\n";
    ++n;
  }
  if (files.empty()) out << "  {\"\", {}},\n";
  out << "};\n}  // namespace\n\nnamespace tavro::app {\n"
      << "shell::AssetSet embedded_web_files() {\n  return {std::span<const shell::Asset>(kTable, "
      << files.size() << "), {\"" << hashes[0] << "\", \"" << hashes[1] << "\"}};\n}\n"
      << "std::span<const std::span<const std::uint8_t>> window_icon_pngs() { return kIcons; }\n"
      << "}  // namespace tavro::app\n";
  return out ? 0 : 1;
}
