#pragma once
// AppOrigin: where the page is served from, "<scheme>://<host>/". The web
// view's stored data (local storage) is tied to it, so it stays the same from
// run to run. Every spelling the shell needs (the base URL, the pattern user
// scripts are limited to, the test for a URI) is made here from the two parts.
// Pure value and functions; safe from any thread.

#include <string>
#include <string_view>

namespace tavro::shell {

struct AppOrigin {
  std::string scheme;  // a custom URI scheme, registered with the web context
  std::string host;
};

// "<scheme>://<host>/": the base that window URLs are relative to.
std::string origin_url(const AppOrigin& origin);
// "<scheme>://<host>/*": what the injected scripts are limited to.
std::string origin_pattern(const AppOrigin& origin);
// True when `uri` starts with the origin's base URL; false for null.
bool on_origin(const AppOrigin& origin, const char* uri);
// As on_origin, and also for the bare "<scheme>://<host>" without its slash,
// which a scheme request may carry.
bool names_origin(const AppOrigin& origin, const char* uri);

}  // namespace tavro::shell
