// download_worker: the body of the download thread. It takes the head of
// the download queue and copies that book from the joined PC into its
// download folder: book.json, the cover (when the PC has one and the folder
// has none), every file through its ".<name>.part" file (resumed with a
// Range request from the part file's length), and the "done" marker last;
// then the next head, until the queue is empty or the PC cannot be reached.
// Progress goes to the status (`dl`, `dl_done`, `dl_total`, `online`,
// `msg`, `rev`).
//
// A book whose transfer failed because the PC gave no reply, the reply
// broke off, or a file came with more or fewer bytes than its size stays at
// the head of the queue, with "Waiting for <PC> - N book(s) will download
// when it can be reached", and the thread ends; the next resume tries it
// again. Any other failure drops the book from the queue with its own text
// in `msg`. That choice rests on this book's own failure, never on the
// shared `online` flag, which other requests set too.
//
// The PC is a peer on the network: its file names go through safe_join
// (and a book whose names are refused or meet is not fetched at all), and a
// file stops as soon as more bytes than its size have come.
//
// A stop request (a cancel of the book, or the client stopping) is obeyed
// before each file, before each chunk and before the done marker. No lock
// is held across a request, a read or a write.
//
// Thread rules: runs only on the download thread, which the download
// operations start (download_control.h); the queue's flag lets one run at
// a time.
#pragma once

#include <string>
#include <string_view>

namespace tavro::pcclient {

class PcClient;

inline constexpr char kDownloadStopped[] = "Download stopped";
inline constexpr char kNotOnList[] = "That book isn't on the PC's list any more";

void download_worker(PcClient& client);

// "phone storage: <why>"
std::string storage_error(std::string_view why);
// "phone full? (<why>)": a part file that could not be written or synced.
std::string phone_full_text(std::string_view why);
// "<rel> came through short - it will be tried again"
std::string short_file_text(std::string_view rel);
// "That book's details are too large to keep (more than 16 MiB)": its
// book.json would not read back, so the book is not downloaded.
std::string book_record_too_large_text();

}  // namespace tavro::pcclient
