#pragma once
// How a request on the app origin finds its web file: the request path is
// turned into a key, then the key and its fallbacks are tried in order, and the
// served file gets a content type from its extension.
// Pure functions; safe from any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/asset_set.h"

namespace tavro::shell {

// "%41" becomes "A"; a broken escape stays as it is.
std::string percent_decode(std::string_view text);

// One trailing "/" dropped, escapes decoded, "" read as "index.html", one
// leading "/" ensured.
std::string asset_key(std::string_view request_path);

// The keys tried for a request, in order: the key, the key with ".html", the
// key with "/index.html", then "/index.html".
std::vector<std::string> asset_candidates(std::string_view request_path);

std::string_view content_type_for(std::string_view key);

struct ServedAsset {
  std::string key;
  std::string bytes;
  std::string_view content_type;
};

// The first candidate present in the set, decompressed; nothing only when the
// set lacks "/index.html" or a stream is damaged.
std::optional<ServedAsset> serve_asset(const AssetSet& set, std::string_view request_path);

}  // namespace tavro::shell
