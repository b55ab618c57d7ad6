// The program's lock order, written once. Each lock that is ever held while
// another is taken is a base::RankedMutex with its rank from this list; a
// thread takes a lock only while every lock it holds ranks lower, and debug
// builds abort on any other order (base/ranked_mutex.h).
//
//   PC list fetch     held across a whole book-list fetch, request included
//                     (pcclient/book_list.cpp); outermost
//   PC file savers    pc.json, pc-queue.json, pc-books.json with pc-books.rev,
//                     the cover cache (pcclient/serial_saver.h); the snapshot
//                     taken inside one takes the client's data locks one at a
//                     time
//   LibraryState      the library data (library/library_state.h)
//   PC link           the joined PC, my_id, auto      } the PC client's data
//   PC list           the PC's book list              } locks
//   PC status         msg, online, the download, rev  } (pcclient/pc_client.h):
//   download queue    the ids waiting for download    } taken one after
//   cancel slot       what the download must stop     } another, each
//   re-discovery      the last try to find the PC     } released before
//   pending places    last push time per PC book      } the next
//   twins cache       library/twins_cache.h; innermost: nothing is taken
//                     while it is held
//
// Who nests: `progress_set` and the places sync hold the LibraryState lock
// while they take PC data locks and the twins-cache lock one after another.
// The `library` reply copies the books, releases the LibraryState lock, and
// only then takes the PC and twins-cache locks; it could hold it, but need
// not, so the page's most frequent call never waits on the PC.
//
// Ranked today: LibraryState and the twins cache. The PC client's locks are
// still plain std::mutex; the ranks above are theirs when they switch.
//
// Every other lock of the program (task queues, the file server's folders,
// the crash-log path, the client's thread list, the driver's output) is a
// leaf: nothing is taken while it is held, and it may be taken under any
// lock above.
#pragma once

namespace tavro::base {

enum LockRank : int {
  kPcListFetchRank = 20,
  kPcSaverRank = 50,
  kLibraryStateRank = 100,
  kPcLinkRank = 200,
  kPcListRank = 210,
  kPcStatusRank = 220,
  kDownloadQueueRank = 230,
  kCancelSlotRank = 240,
  kRediscoveryRank = 245,
  kPendingPlacesRank = 250,
  kTwinsCacheRank = 300,
};

}  // namespace tavro::base
