/*
 * Builds the origin's base URL and pattern from its scheme and host, and tests URIs against that
 * base.
 */
#include "shell/app_origin.h"

namespace tavro::shell {

std::string origin_url(const AppOrigin& origin) { return origin.scheme + "://" + origin.host + "/"; }

std::string origin_pattern(const AppOrigin& origin) { return origin_url(origin) + "*"; }

bool on_origin(const AppOrigin& origin, const char* uri) {
  return uri && std::string_view(uri).starts_with(origin_url(origin));
}

bool names_origin(const AppOrigin& origin, const char* uri) {
  if (on_origin(origin, uri)) return true;
  std::string base = origin_url(origin);
  base.pop_back();
  return uri && std::string_view(uri) == base;
}

}  // namespace tavro::shell
