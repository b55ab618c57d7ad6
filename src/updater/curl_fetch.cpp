/*
 * Checks update addresses and fetches them with libcurl under a size cap, following redirects by
 * hand. check_update_address allows https, or http to a loopback address literal when the caller
 * permits it, and refuses .invalid names. http_get runs that check on the first URL and again on
 * every redirect target. Each hop reuses one easy handle, resets and reconfigures it, and gathers
 * the body through on_body into a per-hop Transfer that also records a breached cap. The status
 * and body of the first non-redirect answer are returned, whatever the status.
 */
#include "updater/curl_fetch.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tavro::updater {
namespace {

// call_once runs libcurl's global setup exactly once, even when several threads fetch at the same
// time.
void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_loopback_host(std::string host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in_addr v4;
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6;
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

struct UrlParts {
  std::string scheme;
  std::string host;
};

bool split_url(const std::string& url, UrlParts& out) {
  // The URL handle is freed on every return; scheme and host are freed below even on failure,
  // since curl_free accepts a null pointer.
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  bool ok = curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
  if (ok) {
    out.scheme = scheme;
    out.host = host;
  }
  curl_free(scheme);
  curl_free(host);
  return ok;
}

// Per-hop state shared with on_body through CURLOPT_WRITEDATA: the body so far, and whether the
// size cap stopped the transfer.
struct Transfer {
  CURL* curl = nullptr;
  const FetchOptions* options = nullptr;
  std::string body;
  bool too_large = false;
  bool length_checked = false;
};

// libcurl's write callback. Returning anything other than n aborts the transfer with a write
// error, which http_get reports as too_large_text by testing the flag first.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  if (!t->length_checked) {
    // Refuse a declared size at once rather than after the cap's worth of bytes.
    t->length_checked = true;
    // declared stays -1 when the server sent no length, and a zero length is skipped, so only a
    // positive size over the cap refuses early.
    curl_off_t declared = -1;
    if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK && declared > 0 &&
        static_cast<std::uint64_t>(declared) > t->options->max_bytes) {
      t->too_large = true;
      return 0;
    }
  }
  // Written as a subtraction so the sum cannot overflow; body.size() never exceeds max_bytes, so
  // it cannot underflow either. With max_bytes 100 and 90 held, a 20-byte block is refused.
  if (n > t->options->max_bytes - t->body.size()) {
    t->too_large = true;
    return 0;  // stops the transfer
  }
  t->body.append(data, n);
  return n;
}

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

tavro::Status check_update_address(const std::string& url, bool allow_loopback_http) {
  UrlParts parts;
  if (!split_url(url, parts)) return tavro::Status::Fail("\"" + url + "\" is not a valid address");
  // A name under .invalid never resolves; it marks a build without an update
  // server, and is not even looked up.
  std::string host = parts.host;
  // Lower-cased only for this test; the message shows the host as written.
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (host == "invalid" || host.ends_with(".invalid")) {
    return tavro::Status::Fail("This build has no update server (" + parts.host + ")");
  }
  if (parts.scheme == "https") return tavro::Status::Ok();
  // Plain http needs both the caller's permission and a loopback literal; every other scheme
  // fails.
  if (parts.scheme == "http" && allow_loopback_http && is_loopback_host(parts.host)) return tavro::Status::Ok();
  return tavro::Status::Fail("updates are only fetched over https, not from \"" + url + "\"");
}

tavro::Result<HttpAnswer> http_get(const std::string& start_url, const FetchOptions& options) {
  global_init_once();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return tavro::Error{"the network library could not start"};
  // Built once and owned outside the loop, since every hop points CURLOPT_HTTPHEADER at it.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, ("Accept: " + options.accept).c_str()), curl_slist_free_all);

  std::string url = start_url;
  for (long hop = 0;; ++hop) {
    // Checked on every hop, so a redirect cannot lead to plain http, another scheme or an .invalid
    // host.
    if (auto allowed = check_update_address(url, options.allow_loopback_http); !allowed) {
      return tavro::Error{allowed.message()};
    }
    Transfer t;
    t.curl = curl.get();
    t.options = &options;
    char detail[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    // Reset clears every option from the previous hop, including the error buffer and write target
    // that point at this hop's locals, so all are set again below.
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    // libcurl itself refuses other protocols too, on top of the check above.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, options.allow_loopback_http ? "http,https" : "https");
    // Redirects are followed by hand so each target passes check_update_address first.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // No signals for timeouts, as libcurl requires in multi-threaded programs.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, options.low_speed_bytes);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.low_speed_time.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(options.total_timeout.count()));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    if (!options.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, options.user_agent.c_str());

    CURLcode done = curl_easy_perform(c);
    // Tested before done, because the abort from on_body also shows up as a failed perform.
    if (t.too_large) return tavro::Error{options.too_large_text};
    if (done != CURLE_OK) {
      // The error buffer's detail when libcurl filled it, else the generic text for the code.
      std::string why = detail[0] ? detail : curl_easy_strerror(done);
      return tavro::Error{"the update server could not be reached (" + why + ")"};
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    char* next = nullptr;
    // next belongs to the handle and is gone after the next reset, so it is copied into url before
    // continuing. A redirect status without a location falls through and is returned as the
    // answer.
    if (is_redirect(status) && curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next) {
      // With max_redirects 2, hops 0 and 1 may redirect and a redirect at hop 2 fails, so at most
      // max_redirects are followed.
      if (hop >= options.max_redirects) return tavro::Error{"the update server redirected too many times"};
      url = next;
      continue;
    }
    // Any other status, 404 or 500 included, comes back as an answer for the caller to judge.
    return HttpAnswer{status, std::move(t.body)};
  }
}

}  // namespace tavro::updater
