/*
 * Turns a request path into a key by dropping one trailing slash, percent-decoding it and rooting
 * it at "/", then tries that key and three fallbacks against the embedded set in order and serves
 * the first hit decompressed, typed by its extension.
 */
#include "shell/asset_request.h"

namespace tavro::shell {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two characters after the '%'; a '%' too near the end, or one not followed by
    // two hex digits, is copied as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string asset_key(std::string_view request_path) {
  // Example: "/docs/" loses its slash, decodes and is stripped to "docs", so the key is "/docs";
  // "/" and "" both end as "/index.html".
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  return "/" + path;
}

std::vector<std::string> asset_candidates(std::string_view request_path) {
  std::string key = asset_key(request_path);
  return {key, key + ".html", key + "/index.html", "/index.html"};
}

std::string_view content_type_for(std::string_view key) {
  struct Kind {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr Kind kKinds[] = {
      {".html", "text/html"},         {".js", "text/javascript"},     {".mjs", "text/javascript"},
      {".css", "text/css"},           {".png", "image/png"},          {".txt", "text/plain"},
      {".svg", "image/svg+xml"},      {".json", "application/json"},  {".jpg", "image/jpeg"},
      {".webp", "image/webp"},        {".woff2", "font/woff2"},       {".ico", "image/x-icon"},
  };
  // The first matching suffix wins and the match is case-sensitive, so "/logo.PNG" falls through
  // to application/octet-stream.
  for (const Kind& kind : kKinds) {
    if (key.ends_with(kind.extension)) return kind.type;
  }
  return "application/octet-stream";
}

std::optional<ServedAsset> serve_asset(const AssetSet& set, std::string_view request_path) {
  for (const std::string& key : asset_candidates(request_path)) {
    const Asset* asset = find_asset(set, key);
    if (!asset) continue;
    auto bytes = decompress_brotli(asset->brotli);
    // A damaged stream ends the search: later candidates are not tried.
    if (!bytes) return std::nullopt;
    return ServedAsset{key, std::move(*bytes), content_type_for(key)};
  }
  return std::nullopt;
}

}  // namespace tavro::shell
