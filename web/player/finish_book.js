// The end of a book: it is marked finished and saved at once, and the next
// unfinished book of its series starts 2.5 s later, unless by then another
// book is current or the finished one plays again.

import { audio } from '../core/audio_element.js';
import { after } from '../core/clock.js';
import { state } from '../core/page_state.js';
import { title_match_key } from '../core/title_match_key.js';
import { toast } from '../core/toast.js';
import { redraw_views } from '../core/views.js';
import { openBook } from './player.js';
import { is_finished, progress_of, put_progress, record_place } from './progress.js';

const UP_NEXT_AFTER_MS = 2500;

// The number in a series' order text: only digits and points count, read as
// a decimal up to a second point. NaN when there is none.
export function order_number(text) {
  const kept = String(text == null ? '' : text).replace(/[^0-9.]/g, '');
  const m = /^(\d*)(?:\.(\d*))?/.exec(kept);
  if (!m || (m[1] === '' && (m[2] || '') === '')) return NaN;
  const n = Number((m[1] || '0') + '.' + (m[2] || '0'));
  return Number.isFinite(n) ? n : NaN;
}

// The candidate that follows `book` in its series: same series text, not
// another copy of the same title, a readable number above the book's (any
// readable number when the book has none); lowest number first, ties in list
// order.
export function next_in_series(book, candidates) {
  if (!book || !book.series) return null;
  const o = order_number(book.order);
  const key = title_match_key(book.title);
  const kept = [];
  candidates.forEach((c, i) => {
    if (c.series !== book.series || title_match_key(c.title) === key) return;
    const n = order_number(c.order);
    if (!Number.isFinite(n) || (Number.isFinite(o) && n <= o)) return;
    kept.push({ c, n, i });
  });
  kept.sort((a, b) => a.n - b.n || a.i - b.i);
  return kept.length ? kept[0].c : null;
}

export function up_next(book) {
  const next = next_in_series(book, state.library_books.filter((b) => !is_finished(b)));
  if (!next) return;
  toast('Up next: ' + next.title);
  after(UP_NEXT_AFTER_MS, () => {
    const current = state.current_book;
    if (current && current.id === book.id && audio && audio.paused) openBook(next, true);
  });
}

// Called when the last file of the current book has ended.
export function finish_book() {
  const book = state.current_book;
  if (!book) return;
  record_place(true);
  const p = progress_of(book);
  p.fin = true;
  put_progress(book, p);
  toast('Finished: ' + book.title);
  redraw_views();
  up_next(book);
}
