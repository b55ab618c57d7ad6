// The download operations over the client: request_download (the
// `pc_download` command), resume_downloads (after start-up and after every
// places sync) and the end of a removal (the `pc_remove` command).
// They are the one place that starts the download thread
// (download_worker.h), so the client (pc_client.h) and its queue
// (download_queue.h) know nothing of the thread's body.
//
// Thread rules: request_download takes the queue's removal lock, with its
// other locks under it (download_queue.h); it, resume_downloads and the
// client's data locks are taken one at a time; they may run on any thread
// and never block on the network.
// finish_remove_download waits for the download thread and deletes a
// folder, so it runs where blocking is allowed (the `pc_remove` command's
// own pool, never the pool of the local commands).
#pragma once

#include <string>

#include "base/status.h"
#include "pcclient/download_queue.h"

namespace tavro::pcclient {

class PcClient;

inline constexpr char kJoinFirst[] = "Join a PC first (SETTINGS > BOOKS FROM THE PC)";
// A removal that failed in a way the system gave no text for.
inline constexpr char kRemovalFailed[] = "the removal failed";

// Queues `id` when a PC is joined: appended unless queued already, the queue
// saved to pc-queue.json either way, and the download thread started unless
// it runs. kJoinFirst when not joined, also when there is no client;
// queue_full_text, with nothing changed, when the queue has no room for it
// (DownloadQueue::add).
Status request_download(PcClient* client, const std::string& id);

// Starts the download thread when a PC is joined and books wait. A thread
// that cannot be started leaves the queue waiting for the next try.
void resume_downloads(PcClient* client);

// pc_remove begins with DownloadQueue::begin_removal, in the order of the
// person's calls; when that gives true, this ends it. Waits until the download thread has let go of the book (the thread stops
// at its next step; the request it waits on ends by its own deadline),
// moves the book's folder out of the downloads in one rename, counts a
// change, and deletes what it moved. From the rename on, nothing of the
// book is listed, queued or fetched again, whenever the process is cut
// off; before it, the book is whole where it was, and a start after a cut
// ends the removal (removal_marks.h). Fails with the system's text when
// the folder cannot be moved (nothing counted; the book stays) or what was
// moved cannot be deleted (the next start deletes the rest); a folder that
// is not there is no failure. Then the removal ends, its marks taken
// back, and every removal joined to it gets the same result. Then starts the download thread for what is queued: a book
// asked for again during the removal is fetched anew, into a folder of its
// own. Never throws.
Status finish_remove_download(PcClient& client, const std::string& id);

}  // namespace tavro::pcclient
