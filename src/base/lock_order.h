// The program's lock order, written once. Each lock that is ever held while
// another is taken is a base::RankedMutex with its rank from this list; a
// thread takes a lock only while every lock it holds ranks lower, and debug
// builds abort on any other order (base/ranked_mutex.h).
//
//   PC list fetch     held across a whole book-list fetch, request included
//                     (pcclient/book_list.cpp); outermost
//   download removal  the removals' marks on disk, held across their writes
//                     and the rename of a removed book's folder
//                     (pcclient/download_queue.h); the queue's saver and
//                     its locks are taken under it
//   PC file savers    pc.json, pc-queue.json, pc-books.json with pc-books.rev,
//                     the cover cache (pcclient/serial_saver.h); the snapshot
//                     taken inside one takes the client's data locks one at a
//                     time
//   LibraryState      the library data (library/library_state.h)
//   download worker   whether the download thread runs, the book it is on,
//                     the stop asked of it and the removals under way
//                     (pcclient/download_queue.h; the thread is started under
//                     it by pcclient/download_control.cpp); the queue lock is
//                     taken under it, so a book taken off the queue and a
//                     stop aimed at it can never miss each other
//   refresh clock     the last book-list refresh of the places sync; the PC
//                     list lock is taken under it
//   PC link           the joined PC, my_id, auto      } the PC client's data
//   PC list           the PC's book list              } locks and the twins
//   PC status         msg, online, the download, rev  } cache: one rank, so
//   download queue    the ids waiting for download    } no two of them are
//   re-discovery      the last try to find the PC     } ever held at once
//                                                     } (a debug build aborts
//   pending places    last push per PC book (the      } on it); each may be
//                     last-push lock)                 } taken under the
//   twins cache       library/twins_cache.h           } LibraryState lock
//
// Who nests: `progress_set` and the places sync hold the LibraryState lock
// while they take PC data locks and the twins-cache lock one after another.
// The `library` reply copies the books, releases the LibraryState lock, and
// only then takes the PC and twins-cache locks; it could hold it, but need
// not, so the page's most frequent call never waits on the PC. No data lock
// is held across a request to the PC, a discovery, a sleep or a file write.
//
// Every other lock of the program (task queues, the file server's folders,
// the crash-log path, the client's thread list, the driver's output) is a
// leaf: nothing is taken while it is held, and it may be taken under any
// lock above.
#pragma once

namespace tavro::base {

enum LockRank : int {
  kPcListFetchRank = 20,
  kDownloadRemovalRank = 40,
  kPcSaverRank = 50,
  kLibraryStateRank = 100,
  kDownloadWorkerRank = 150,
  kRefreshClockRank = 160,
  // The inner locks share one rank: taken one at a time, never nested.
  kPcDataRank = 200,
  kPcLinkRank = kPcDataRank,
  kPcListRank = kPcDataRank,
  kPcStatusRank = kPcDataRank,
  kDownloadQueueRank = kPcDataRank,
  kRediscoveryRank = kPcDataRank,
  kPendingPlacesRank = kPcDataRank,
  kTwinsCacheRank = kPcDataRank,
};

}  // namespace tavro::base
