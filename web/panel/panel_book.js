// The book the panel shows: the one opened in it, else the book in the player.

import { state } from '../core/page_state.js';

export const panel_book_of = () => state.panel_book || state.current_book;

// Whether the panel shows the book in the player.
export function shows_current() {
  const book = panel_book_of();
  return !!(book && state.current_book && book.id === state.current_book.id);
}
