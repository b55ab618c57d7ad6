// Requests to the joined PC. pc_request makes one request to a given PC:
// the target is "<path>?t=<token><extra>" (extra, when not empty, starts
// with '&' and holds values already url_encoded), and the whole body is
// read under the caller's cap; every status is a success there.
//
// pc_get goes to the stored PC and words the outcome for the person: it
// sets `online` (the last request got through, whatever its status) and
// `msg` (empty on 200, else the error text it returns). When the PC cannot
// be reached it may look for it once at a new address: at most once per
// kRediscoveryGap across the client, never for a PC at 127.0.0.1, and only
// under the same name at another address or port; the new address is kept
// only when the stored PC is still the one looked for, and the request is
// then made once more.
//
// No error text holds the request target, so the token is never shown or
// logged. Thread rules: any thread where blocking is allowed, several at
// once; no lock is held across a request or a discovery.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"
#include "pcclient/cfg.h"
#include "pcclient/client_config.h"

namespace tavro::pcclient {

class PcClient;

inline constexpr char kNotJoined[] = "not joined to a PC";

struct PcAnswer {
  std::uint16_t status = 0;
  std::string body;
  bool too_large = false;  // the body went over the cap and was dropped
};

Result<PcAnswer> pc_request(const ClientConfig& config, const Parent& parent, std::string_view path,
                            std::string_view extra, std::size_t cap);

// The body of a 200 answer, or the text now in `msg` ("not joined to a PC"
// changes nothing). An answer over `cap` came from a PC that is there: it
// leaves `online` true and reads as too_large_text with `what`.
Result<std::string> pc_get(PcClient& client, std::string_view path, std::string_view extra, std::size_t cap,
                           std::string_view what = "answer");

// The person's text for a request that got no answer ("<why> - is TAVRO KEL
// open on <name>?") and for an answer other than 200.
std::string unreachable_text(std::string_view why, std::string_view name);
std::string status_text(std::string_view name, std::uint16_t status);
// "Den PC's book list is too large (more than 64 MiB)".
std::string too_large_text(std::string_view name, std::string_view what, std::string_view limit);
// The PC refused the token (401).
std::string no_longer_lets_in_text(std::string_view name);

}  // namespace tavro::pcclient
