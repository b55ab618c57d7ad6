// The page state that several parts of the page share. Everything lives on the
// page's one script thread. Maps keyed by book ids or paths have no prototype
// (ids come from folder names, and "__proto__" is a valid folder name).
//
// Each field has one owner, the piece that writes it; the others only read
// it. Where another piece must change it, it asks the owner (for the panel's
// book, `show_in_panel`). The stored settings (filter, sort, folded shelves)
// are read in at boot, before any piece runs.

export const state = {
  // The library (library/library_loading.js; the folders' list also from
  // library/library_folders.js and the settings box, which read it afresh).
  library_books: [],                  // Book list of the last `library` reply, in its order
  books_by_id: new Map(),             // book id -> Book of library_books
  library_roots: [],                  // library folders of the last `roots` reply
  scan_status: null,                  // last `scan_state` reply
  seen_scan_rev: -1,                  // rescan count the page last reloaded for
  // The places: the player (player/progress.js, player/reload_merge.js); the
  // places picked up again replace them whole (library/library_folders.js).
  progress_map: Object.create(null),  // book id -> Progress
  // The search box (core/search_box.js).
  search_query: '',                   // search box text, trimmed and lower-cased
  // The library view's clicks (library/library_clicks.js).
  library_filter: 'all',              // "books.filter"
  library_sort: 'lib',                // "books.sort"
  open_group: null,                   // series or author whose group page is open
  collapsed_shelves: Object.create(null),  // "books.collapsed"
  // The player (player/player.js, player/player_events.js).
  current_book: null,                 // the player's book
  file_index: 0,
  pending_offset: null,
  // The book panel (panel/book_panel.js, panel/panel_controls.js).
  panel_book: null,                   // the book in the book panel
  panel_tab: 'ch',
  // The PC link (pc/place_sharing.js).
  pc_status: null,                    // last `pc_state` reply
  pc_books: [],                       // the PC's book list, for the search only
};
