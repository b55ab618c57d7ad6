// The download operations over the client: request_download (the
// `pc_download` command), resume_downloads (after start-up and after every
// places sync) and the two steps of a removal (the `pc_remove` command). They are the
// one place that starts the download thread (download_worker.h), so the
// client (pc_client.h) and its queue (download_queue.h) know nothing of the
// thread's body.
//
// Thread rules: request_download, resume_downloads and
// begin_remove_download take the queue's worker lock, with the queue lock
// under it, and the client's data locks one at a time; they may run on any
// thread and never block on the network. finish_remove_download and
// remove_download wait for the download thread and delete a folder, so they
// run where blocking is allowed (the `pc_remove` command's own pool, never
// the pool of the local commands).
#pragma once

#include <string>

#include "base/status.h"
#include "pcclient/download_queue.h"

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

// pc_remove, in two steps. begin_remove_download comes first, in the order
// of the person's calls: it takes `id` off the queue and asks the download
// thread to stop it, and the thread takes no book of that id until the
// removal ends. True when this call is to end it with
// finish_remove_download; false when a removal of `id` was under way:
// `joined` is then called with that one's result as it ends, and nothing
// is left to do here.
bool begin_remove_download(PcClient& client, const std::string& id, DownloadQueue::RemovalAnswer joined);

// Waits until the download thread has let go of the book (the thread stops
// at its next step; the request it waits on ends by its own deadline), then
// deletes the book's folder and counts a change. Nothing of the download
// that was removed is written again or queued at the next start. Fails with
// the system's text, counting nothing, when the folder cannot be deleted; a
// folder that is not there is no failure. Then starts the download thread
// for what is queued: a book asked for again during the removal is fetched
// anew, into a folder of its own.
Status finish_remove_download(PcClient& client, const std::string& id);

// Both steps; a removal joined to one under way waits for its result.
Status remove_download(PcClient& client, const std::string& id);

}  // namespace tavro::pcclient
