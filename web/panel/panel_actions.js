// What the book panel's buttons do to books and places: play from a spot,
// start a book that is not in the player, START OVER, MARK FINISHED and
// reveal. Each acts on the book it was pressed for.

import { audio } from '../core/audio_element.js';
import { call_command } from '../core/bridge.js';
import { now } from '../core/clock.js';
import { confirm_box } from '../core/confirm_box.js';
import { html, isolated } from '../core/escape_html.js';
import { state } from '../core/page_state.js';
import { redraw_views } from '../core/views.js';
import { openBook, pause_playing, seekBook, start_playing } from '../player/player.js';
import { book_speed, is_finished, progress_of, put_progress, record_place } from '../player/progress.js';
import { show_in_panel } from './book_panel.js';

const is_current = (book) => !!(book && state.current_book && state.current_book.id === book.id);

const first_rel = (book) => (((book.files || [])[0] || {}).rel) || '';

// A chapter or bookmark click: the book in the player goes there and plays
// (no smart rewind, no question; a refused play is left alone); another book
// opens there, playing, and stays in the panel.
export function play_from(book, time) {
  if (is_current(book)) {
    seekBook(time);
    if (audio && audio.paused) Promise.resolve(audio.play()).catch(() => {});
    return;
  }
  openBook(book, true, time);
  show_in_panel(book);
}

// The start button of a book that is not in the player.
export function start_book(book) {
  if (is_finished(book)) {
    progress_of(book).fin = false;
    openBook(book, true, 0);
    record_place(true);
  } else {
    openBook(book, false);
    start_playing();
  }
  show_in_panel(book);
}

export async function start_over(book) {
  const yes = await confirm_box(
    'Start over?',
    html`Go back to the beginning of <b>${isolated(book.title)}</b>? Bookmarks are kept.`,
    'START OVER',
  );
  if (!yes) return;
  if (is_current(book)) {
    const p = progress_of(book);
    if (p) p.fin = false;
    seekBook(0);
    record_place(true);
  } else {
    const old = progress_of(book);
    put_progress(book, {
      rel: first_rel(book), t: 0, speed: book_speed(book), fin: false, at: now(),
      marks: old && Array.isArray(old.marks) ? old.marks : [],
    });
  }
  redraw_views();
}

// MARK FINISHED and MARK NOT FINISHED.
export function toggle_finished(book) {
  if (is_current(book)) record_place(true);
  const p = progress_of(book) || { rel: first_rel(book), t: 0, speed: 1, fin: false, at: now(), marks: [] };
  p.fin = p.fin !== true;
  p.at = now();
  put_progress(book, p);
  if (p.fin && is_current(book)) pause_playing();
  redraw_views();
}

// The file the folder button shows: the one being heard in the book in the
// player, else the book's first; the book's folder when that has no path.
export function reveal_path(book) {
  const files = book.files || [];
  const file = is_current(book) ? files[state.file_index] : files[0];
  return file && typeof file.path === 'string' && file.path !== '' ? file.path : book.dir;
}

// The reply is not awaited; a failure shows only on the pressed button.
export function reveal(book) {
  call_command('reveal', { path: reveal_path(book) }).catch(() => {});
}
