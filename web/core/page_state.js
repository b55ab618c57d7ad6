// The page state that several parts of the page share. Everything lives on the
// page's one script thread. Maps keyed by book ids or paths have no prototype
// (ids come from folder names, and "__proto__" is a valid folder name).

export const state = {
  library_books: [],                  // Book list of the last `library` reply, in its order
  books_by_id: new Map(),             // book id -> Book of library_books
  progress_map: Object.create(null),  // book id -> Progress
  library_roots: [],                  // library folders of the last `roots` reply
  scan_status: null,                  // last `scan_state` reply
  seen_scan_rev: -1,                  // rescan count the page last reloaded for
  search_query: '',                   // search box text, trimmed and lower-cased
  library_filter: 'all',              // "books.filter"
  library_sort: 'lib',                // "books.sort"
  open_group: null,                   // series or author whose group page is open
  collapsed_shelves: Object.create(null),  // "books.collapsed"
  current_book: null,                 // the player's book
  file_index: 0,
  pending_offset: null,
  panel_book: null,                   // the book in the book panel
  panel_tab: 'ch',
  pc_status: null,                    // last `pc_state` reply
  pc_books: [],                       // the PC's book list, for the search only
};
