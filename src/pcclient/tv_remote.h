// The PC's TV player driven from here. tv_command opens a book on the TV
// ("open") or passes any other command on with an empty id; tv_state asks
// what the TV plays. Both relay through pc_get ("/child/tvsend" with
// "&cmd=<cmd>&id=<PC id>", "/child/tvstate") and give the PC's JSON answer
// as it is.
//
// "open" needs the book's id on the PC: a downloaded book ("pc:<id>") is
// that id, and its place goes as the page gave it; a library book is its
// twin on the PC, and its place is first moved onto the PC's copy (without
// bookmarks), or dropped when it cannot be moved. A place that goes is
// stored on the PC first ("/child/place"); when that fails the TV is not
// asked.
//
// Thread rules: blocks on the network; runs on the blocking pool. The
// LibraryState lock is held only while the twin and the place are found,
// never across a request.
#pragma once

#include <string>

#include "base/status.h"
#include "json/value.h"

namespace tavro::library {
class LibraryState;
}

namespace tavro::pcclient {

class PcClient;

inline constexpr char kConnectFirst[] = "Connect to the PC first (Settings > BOOKS FROM THE PC)";
inline constexpr char kNotSharedForTv[] = "This book isn't in the PC's shared audiobooks, so the TV can't play it";

// Without a client, kConnectFirst.
Result<json::Value> tv_command(PcClient* client, library::LibraryState& state, const std::string& cmd,
                               const std::string& id, const json::Value& place);
Result<json::Value> tv_send(PcClient& client, const std::string& cmd, const std::string& pc_id,
                            const json::Value& place);
Result<json::Value> tv_state(PcClient* client);

}  // namespace tavro::pcclient
