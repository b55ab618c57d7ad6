// Listening progress: one Progress record per book id in `state.progress_map`,
// changed in place and sent whole with `progress_set`. Records keep keys the
// page does not know. `t` and `speed` are only ever written finite.
//
// One delayed send (`save_timer`) is shared by all books: a run of changes less
// than 400 ms apart makes one send, 400 ms after the last; an at-once save
// drops the pending one.

import { audio } from '../core/audio_element.js';
import { call_background, call_command } from '../core/bridge.js';
import { after, cancel, now } from '../core/clock.js';
import { state } from '../core/page_state.js';
import { bookTime } from './place.js';

const SAVE_DELAY_MS = 400;

let save_timer = null;

export function progress_of(book) {
  if (!book) return undefined;
  const p = state.progress_map[book.id];
  return p && typeof p === 'object' ? p : undefined;
}

// The index of the file named by `rel`: exact, else ignoring case, else 0.
export function find_file(book, rel) {
  const files = (book && book.files) || [];
  if (typeof rel !== 'string' || rel === '') return 0;
  let i = files.findIndex((f) => f.rel === rel);
  if (i >= 0) return i;
  const lower = rel.toLowerCase();
  i = files.findIndex((f) => typeof f.rel === 'string' && f.rel.toLowerCase() === lower);
  return i >= 0 ? i : 0;
}

// Seconds into the book of its place: the live one for the current book.
export function book_position(book) {
  if (book && state.current_book && book.id === state.current_book.id) return bookTime();
  const p = progress_of(book);
  if (!p) return 0;
  const file = ((book && book.files) || [])[find_file(book, p.rel)];
  if (!file) return 0;
  return (file.start || 0) + (Number.isFinite(p.t) ? p.t : 0);
}

export function is_finished(book) {
  const p = progress_of(book);
  return !!(p && p.fin === true);
}

export function is_started(book) {
  const p = progress_of(book);
  if (!p) return false;
  return p.fin === true || book_position(book) > 5 || (Array.isArray(p.marks) && p.marks.length > 0);
}

// The time of the book's last save, 0 without one: the order of "Recently
// played" and of the continue-listening shelf.
export function progress_at(book) {
  const p = progress_of(book);
  return p && Number.isFinite(p.at) ? p.at : 0;
}

export function book_speed(book) {
  const p = progress_of(book);
  return p && Number.isFinite(p.speed) && p.speed > 0 ? p.speed : 1;
}

function send(id) {
  const p = state.progress_map[id];
  if (p) call_background('progress_set', { id, p }).catch(() => {});
}

// Writes the player's place into the current book's record (making it when
// missing) and sends it now (`at_once`) or 400 ms after the last such call.
export function record_place(at_once = false) {
  const book = state.current_book;
  if (!book) return;
  const p = progress_of(book) || { rel: '', t: 0, speed: 1, fin: false, at: 0, marks: [] };
  const file = (book.files || [])[state.file_index];
  p.rel = file ? file.rel : '';
  const t = state.pending_offset != null ? state.pending_offset : audio ? audio.currentTime : 0;
  p.t = Number.isFinite(t) ? Math.max(0, t) : 0;
  const rate = audio ? audio.playbackRate : 0;
  p.speed = Number.isFinite(rate) && rate > 0 ? rate : Number.isFinite(p.speed) && p.speed > 0 ? p.speed : 1;
  p.at = now();
  p.src = '';
  state.progress_map[book.id] = p;
  cancel(save_timer);
  save_timer = null;
  const id = book.id;
  if (at_once) send(id);
  else save_timer = after(SAVE_DELAY_MS, () => {
    save_timer = null;
    send(id);
  });
}

// Stores a whole record for a book and sends it now; a pending delayed send
// still goes out later.
export function put_progress(book, record) {
  state.progress_map[book.id] = record;
  call_command('progress_set', { id: book.id, p: record }).catch(() => {});
}
