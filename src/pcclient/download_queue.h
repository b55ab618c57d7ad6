// The download queue's operations beyond the client's own members:
// request_download (the `pc_download` command), resume_downloads (after
// every places sync, and after start-up) and remove_download (the
// `pc_remove` command). Queuing, cancelling and the start of the download
// thread are members of PcClient.
//
// Thread rules: request_download and resume_downloads take the client's
// locks one at a time and may run on any thread; remove_download waits for
// the download thread and deletes a folder, so it runs where blocking is
// allowed (the blocking pool).
#pragma once

#include <chrono>
#include <string>

#include "base/status.h"

namespace tavro::pcclient {

class PcClient;

inline constexpr char kJoinFirst[] = "Join a PC first (SETTINGS > BOOKS FROM THE PC)";

// Queues `id` when a PC is joined; kJoinFirst otherwise, also when there
// is no client.
Status request_download(PcClient* client, const std::string& id);

// Starts the download thread when a PC is joined and books wait.
void resume_downloads(PcClient* client);

// Cancels `id` and waits, at most `remove_wait(config)`, until the download
// thread has left that book, then deletes the book's folder and counts a
// change. Fails with the system's text, counting nothing, when the folder
// cannot be deleted; a folder that is not there is no failure.
Status remove_download(PcClient& client, const std::string& id);

// The longest a removal waits: one connect and one receive of a book file,
// and a second for the thread to notice.
std::chrono::milliseconds remove_wait(const PcClient& client);

}  // namespace tavro::pcclient
