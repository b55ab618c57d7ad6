#include "base/path_form.h"

#include "base/utf8.h"

#include <cstddef>

namespace tavro {
namespace {

// The three bytes of U+FFFD, which marks an escaped byte.
constexpr std::string_view kMark = "\xEF\xBF\xBD";
constexpr char kHexDigits[] = "0123456789ABCDEF";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower case is never written, so never read
}

std::string decode_escapes(std::string_view form);

void append_escaped(std::string& out, unsigned char b) {
  out += kMark;
  out += kHexDigits[b >> 4];
  out += kHexDigits[b & 0x0F];
}

}  // namespace

std::string path_form(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = utf8_char_length(bytes, i);
    if (len == 0) {
      append_escaped(out, static_cast<unsigned char>(bytes[i]));
      ++i;
    } else if (bytes.substr(i, len) == kMark) {
      for (const char c : kMark) append_escaped(out, static_cast<unsigned char>(c));
      i += len;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string path_bytes(std::string_view form) {
  if (form.find(kMark) == std::string_view::npos) return std::string(form);
  std::string bytes = decode_escapes(form);
  // Only a form that path_form writes is decoded: one whose bytes give it
  // back. "\uFFFD00" (a NUL) and "\uFFFD2F" ('/') are never written, as
  // both are characters of their own, nor is a valid character spelt as
  // escaped bytes; such text is taken as it is.
  if (path_form(bytes) != form) return std::string(form);
  return bytes;
}

namespace {

std::string decode_escapes(std::string_view form) {
  std::string out;
  out.reserve(form.size());
  for (std::size_t i = 0; i < form.size();) {
    if (form.substr(i, kMark.size()) == kMark && i + kMark.size() + 2 <= form.size()) {
      const int high = hex_value(form[i + kMark.size()]);
      const int low = hex_value(form[i + kMark.size() + 1]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += kMark.size() + 2;
        continue;
      }
    }
    out += form[i];
    ++i;
  }
  return out;
}

}  // namespace

std::filesystem::path native_path(std::string_view form) { return std::filesystem::path(path_bytes(form)); }

std::string folder_form(std::string_view text) {
  std::string bytes;
  for (char c : path_bytes(text)) {
    if (c == '/' && !bytes.empty() && bytes.back() == '/') continue;
    bytes += c;
  }
  if (bytes.size() > 1 && bytes.back() == '/') bytes.pop_back();
  return path_form(bytes);
}

}  // namespace tavro
