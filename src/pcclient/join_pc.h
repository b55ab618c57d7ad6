// join_pc: asks a PC to let this device in, under its my_id and device
// name ("/child/join?id=<my_id>&name=<device name>", no token, 15 s read
// time-out). The PC answers 200 with {"status": ...}; only "allowed"
// changes anything: the PC (this ip and port, the PC's own name or else
// `name`, and its token, empty when it gave none) becomes the joined PC,
// pc.json is written, `msg` is cleared and `rev` moves. Every other outcome
// leaves the client as it was.
//
// The result is the PC's status text, possibly empty, or an error text:
// http_get's own, the read's, "<name> isn't sharing - ..." for 503,
// "<name> answered <status> (update TAVRO KEL there)" for any other status
// but 200, the JSON reader's text for a body that is not JSON, or
// link_too_large_text for an "allowed" whose name and token would make
// pc.json too large to read back at the next start (nothing is stored
// then). The answer is read under kJoinAnswerCap.
//
// Blocks for one request; any thread where blocking is allowed. Takes the
// client's locks one at a time, none across the request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"

namespace tavro::pcclient {

class PcClient;

// "Office PC's name and token are too large to keep (more than 1 MiB)".
std::string link_too_large_text(std::string_view name);

Result<std::string> join_pc(PcClient& client, std::string_view ip, std::uint16_t port, std::string_view name);

}  // namespace tavro::pcclient
