// `window.__booksApi`: a scripting interface for the host. Nothing in the
// program calls it; book ids that are not in the library do nothing.

import { state } from './page_state.js';
import { page_parts } from './parts.js';

export function make_page_api() {
  const player = page_parts.player;
  return {
    openBook(id, play) {
      const book = state.books_by_id.get(id);
      if (book) player.openBook(book, !!play);
    },
    showBook(id) {
      const book = state.books_by_id.get(id);
      if (book) page_parts.panel.showBook(book);
    },
    seekBook: (seconds) => player.seekBook(seconds),
    bookTime: () => player.bookTime(),
    skip: (seconds) => player.skip(seconds),
    setSpeed: (speed) => player.setSpeed(speed),
    chapterJump: (step) => player.chapterJump(step),
    state() {
      const out = {};
      if (state.current_book) out.cur = state.current_book.id;
      out.fi = state.file_index;
      if (state.panel_book) out.view = state.panel_book.id;
      out.prog = state.progress_map;
      return out;
    },
  };
}
