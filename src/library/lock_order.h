// The program's lock order, written once. Each lock that is ever held while
// another is taken is a base::RankedMutex with its rank from this list; a
// thread takes a lock only while every lock it holds ranks lower, and debug
// builds abort on any other order (base/ranked_mutex.h).
//
//   LibraryState            the library data (library_state.h); outermost
//   PC link                 the joined PC (Cfg)            } PC client locks:
//   PC status               `msg`, `online`, `rev`         } taken one after
//   download queue          the ids waiting for download   } another, each
//   PC list                 the PC's book list             } released before
//   pending places          last push time per PC book     } the next
//   twins cache             library/twins_cache.h; innermost: nothing is
//                           taken while it is held
//
// Who nests: `progress_set` and the places sync hold the LibraryState lock
// while they take the PC locks and the twins-cache lock one after another.
// The `library` reply copies the books, releases the LibraryState lock, and
// only then takes the PC and twins-cache locks; it could hold it, but need
// not, so the page's most frequent call never waits on the PC.
//
// Every other lock of the program (task queues, the file server's folders,
// the crash-log path, the driver's output) is a leaf: nothing is taken while
// it is held, and it may be taken under any lock above.
#pragma once

namespace tavro::library {

enum LockRank : int {
  kLibraryStateRank = 100,
  kPcLinkRank = 200,
  kPcStatusRank = 210,
  kDownloadQueueRank = 220,
  kPcListRank = 230,
  kPendingPlacesRank = 240,
  kTwinsCacheRank = 300,
};

}  // namespace tavro::library
