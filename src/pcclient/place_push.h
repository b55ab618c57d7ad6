// Place push: a changed listening place of a PC book sent to the PC at
// once. queue_place_push (from `progress_set`, with the LibraryState lock
// held) lets at most one push per PC book through in kPushGap, measured on
// the monotonic clock, and sends it on a short thread of its own; a place
// held back, or whose push fails, is sent by the next places sync, which
// sends every local place newer than the PC's. push_place is the request:
// "/child/place" with "&id=<id>&v=<the place as compact JSON, keys in byte
// order>", both encoded.
//
// Thread rules: queue_place_push takes the client's link lock and its
// pending-places lock one after another and returns at once; it never
// throws, and a thread the system will not start only drops this push.
// push_place blocks for one request; any thread where blocking is allowed.
#pragma once

#include <string>
#include <string_view>

#include "base/status.h"
#include "json/value.h"

namespace tavro::pcclient {

class PcClient;

// The extra query of a push: "&id=<encoded id>&v=<encoded JSON>".
std::string place_query(std::string_view pc_id, const json::Value& place);

Status push_place(PcClient& client, std::string_view pc_id, const json::Value& place);

// Nothing without a client, or while no PC is joined.
void queue_place_push(PcClient* client, std::string_view pc_id, const json::Value& place);

}  // namespace tavro::pcclient
