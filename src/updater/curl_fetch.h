// curl_fetch: one HTTP GET through libcurl (http_get), for the updater's
// manifest and package.
//
// A host under .invalid (the placeholder of a build without an update
// server) is refused without a lookup.
// Only https is spoken, with the peer's certificate and host name checked,
// except that plain http may be allowed for the loopback addresses
// (127.0.0.0/8 and ::1) alone, so that a local test server can stand in for
// the update server. Redirects are followed by hand, at most
// `max_redirects` of them, and each new address passes the same rule.
// The answer's body is capped: a Content-Length or a body above `max_bytes`
// stops the transfer with `too_large_text`. A connection that takes longer
// than `connect_timeout`, or a transfer slower than `low_speed_bytes` per
// second for `low_speed_time`, is given up.
//
// Thread rules: blocking; call from the blocking pool, any number at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/status.h"

namespace tavro::updater {

struct FetchOptions {
  std::string accept;  // the Accept header
  std::size_t max_bytes = 0;
  std::string too_large_text;
  bool allow_loopback_http = false;
  long max_redirects = 5;
  std::chrono::milliseconds connect_timeout{15000};
  long low_speed_bytes = 256;
  std::chrono::seconds low_speed_time{30};
  std::chrono::seconds total_timeout{0};  // none when zero
  std::string user_agent;
};

struct HttpAnswer {
  long status = 0;
  std::string body;
};

// The final answer (after redirects), whatever its status; an error text when
// no answer came, the address is refused, or the body is too large.
tavro::Result<HttpAnswer> http_get(const std::string& url, const FetchOptions& options);

// Nothing when `url` may be fetched under the rule above; else why not.
tavro::Status check_update_address(const std::string& url, bool allow_loopback_http);

}  // namespace tavro::updater
