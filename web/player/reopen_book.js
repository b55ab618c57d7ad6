// The book the page opens, paused at its place, when it starts: the last book
// played when it is still in the library, else the started, unfinished book
// played most recently (the earlier in library order on a tie).

import { state } from '../core/page_state.js';
import { page_parts } from '../core/parts.js';
import { settings } from '../core/ui_settings.js';
import { openBook } from './player.js';
import { is_finished, is_started, progress_of } from './progress.js';

export function book_to_reopen() {
  const last = settings.last ? state.books_by_id.get(settings.last) : undefined;
  if (last) return last;
  let best = null;
  let best_at = -Infinity;
  for (const book of state.library_books) {
    if (!is_started(book) || is_finished(book)) continue;
    const at = Number(progress_of(book).at) || 0;
    if (at > best_at) {
      best = book;
      best_at = at;
    }
  }
  return best;
}

export function reopen_at_start() {
  const book = book_to_reopen();
  if (!book) return;
  openBook(book, false);
  page_parts.panel.show_in_panel(book);
}
