// embed_assets: writes the C++ source that carries the web files and the window
// icon inside the executable.
//
//   embed_assets <out.cpp> <icon.png> <web folder>...
//
// Every regular file under each web folder (names beginning with "." skipped)
// becomes one entry keyed by "/" and its path inside the folder; a later folder
// replaces an earlier folder's entry with the same key. Each file is stored as
// one Brotli stream, also where the stream comes out larger than the file.
// The two page scripts also get their "'sha256-<base64>'" source expressions.

#include <brotli/encode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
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

// FIPS 180-4 SHA-256.
std::array<std::uint8_t, 32> sha256(const std::string& data) {
  static constexpr std::uint32_t k[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
      0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
      0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
      0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
      0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
      0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
      0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
  std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string m = data;
  std::uint64_t bits = static_cast<std::uint64_t>(data.size()) * 8;
  m += static_cast<char>(0x80);
  while (m.size() % 64 != 56) m += '\0';
  for (int i = 7; i >= 0; --i) m += static_cast<char>((bits >> (i * 8)) & 0xff);
  auto rotr = [](std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
  for (std::size_t chunk = 0; chunk < m.size(); chunk += 64) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      w[i] = 0;
      for (int b = 0; b < 4; ++b) w[i] = (w[i] << 8) | static_cast<std::uint8_t>(m[chunk + i * 4 + b]);
    }
    for (int i = 16; i < 64; ++i) {
      std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      std::uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
  }
  std::array<std::uint8_t, 32> out{};
  for (int i = 0; i < 8; ++i)
    for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<std::uint8_t>(h[i] >> (24 - b * 8));
  return out;
}

std::string base64(const std::uint8_t* data, std::size_t size) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < size; i += 3) {
    std::uint32_t n = static_cast<std::uint32_t>(data[i]) << 16;
    if (i + 1 < size) n |= static_cast<std::uint32_t>(data[i + 1]) << 8;
    if (i + 2 < size) n |= data[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < size ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < size ? kAlphabet[n & 63] : '=';
  }
  return out;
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
    std::fprintf(stderr, "usage: embed_assets <out.cpp> <icon.png> <web folder>...\n");
    return 2;
  }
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
      if (key == kScripts[h]) {
        auto digest = sha256(bytes);
        hashes[h] = "'sha256-" + base64(digest.data(), digest.size()) + "'";
      }
    }
    write_bytes(out, "file" + std::to_string(n++), brotli(bytes));
  }
  write_bytes(out, "icon", read_file(argv[2]));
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
      << "std::span<const std::uint8_t> window_icon_png() { return icon; }\n}  // namespace tavro::app\n";
  return out ? 0 : 1;
}
