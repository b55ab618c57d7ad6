// Reading a book's listening record (`Progress`) from `progress_map`: its
// place in the book, whether it is started or finished, and its speed. The
// writers of the record belong to the player.

import { page_parts } from './page_parts.js';
import { state } from './page_state.js';

const STARTED_AFTER_S = 5;

const finite_or_zero = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export function progress_of(book) {
  if (!book) return undefined;
  const record = state.progress_map[book.id];
  return record && typeof record === 'object' ? record : undefined;
}

// The index of the book's file named by `rel`: the same text, else the same
// text in another letter case, else the first file.
export function find_file(book, rel) {
  const files = (book && Array.isArray(book.files)) ? book.files : [];
  if (typeof rel !== 'string' || rel === '') return 0;
  const exact = files.findIndex((f) => f && f.rel === rel);
  if (exact >= 0) return exact;
  const lower = rel.toLowerCase();
  const folded = files.findIndex((f) => f && typeof f.rel === 'string' && f.rel.toLowerCase() === lower);
  return folded >= 0 ? folded : 0;
}

// Seconds from the start of the book: the live place for the book in the
// player, else the saved one, 0 without a record.
export function book_position(book) {
  if (!book) return 0;
  if (state.current_book && state.current_book.id === book.id) {
    return finite_or_zero(page_parts.player.bookTime());
  }
  const record = progress_of(book);
  if (!record) return 0;
  const files = Array.isArray(book.files) ? book.files : [];
  const file = files[find_file(book, record.rel)];
  if (!file) return 0;
  return finite_or_zero(file.start) + finite_or_zero(record.t);
}

export function is_finished(book) {
  const record = progress_of(book);
  return !!record && record.fin === true;
}

export function is_started(book) {
  const record = progress_of(book);
  if (!record) return false;
  if (record.fin === true) return true;
  if (Array.isArray(record.marks) && record.marks.length > 0) return true;
  return book_position(book) > STARTED_AFTER_S;
}

export function book_speed(book) {
  const record = progress_of(book);
  const speed = record ? record.speed : undefined;
  return typeof speed === 'number' && Number.isFinite(speed) && speed !== 0 ? speed : 1;
}

// The `at` of the book's record, 0 when there is none.
export function progress_at(book) {
  const record = progress_of(book);
  return record ? finite_or_zero(record.at) : 0;
}
