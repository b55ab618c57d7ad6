// The download operations over the client: request_download (the
// `pc_download` command), resume_downloads (after start-up and after every
// places sync) and remove_download (the `pc_remove` command). They are the
// one place that starts the download thread (download_worker.h), so the
// client (pc_client.h) and its queue (download_queue.h) know nothing of the
// thread's body.
//
// Thread rules: request_download and resume_downloads take the queue's
// worker lock, with the queue lock under it, and the client's data locks one
// at a time; they may run on any thread and never block on the network.
// remove_download waits for the download thread and deletes a folder, so it
// runs where blocking is allowed (the `pc_remove` command's own pool, never
// the pool of the local commands).
#pragma once

#include <string>

#include "base/status.h"

namespace tavro::pcclient {

class PcClient;

inline constexpr char kJoinFirst[] = "Join a PC first (SETTINGS > BOOKS FROM THE PC)";

// Queues `id` when a PC is joined: appended unless queued already, the queue
// saved to pc-queue.json either way, and the download thread started unless
// it runs. kJoinFirst when not joined, also when there is no client;
// queue_full_text, with nothing changed, when the queue has no room for it
// (DownloadQueue::add).
Status request_download(PcClient* client, const std::string& id);

// Starts the download thread when a PC is joined and books wait. A thread
// that cannot be started leaves the queue waiting for the next try.
void resume_downloads(PcClient* client);

// Cancels `id` and waits until the download thread has let go of that book
// (the thread stops at its next step; the request it waits on ends by its
// own deadline), then deletes the book's folder and counts a change. Once
// it has answered ok, nothing of the book is written again and nothing of
// it is queued at the next start. Fails with the system's text, counting
// nothing, when the folder cannot be deleted; a folder that is not there
// is no failure. A removal of a book whose removal is under way waits for
// that one and answers as it does.
Status remove_download(PcClient& client, const std::string& id);

}  // namespace tavro::pcclient
