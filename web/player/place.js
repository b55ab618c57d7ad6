// Where the player stands: whether a book is current, and its place as book
// time (seconds from the start of the book). While `state.pending_offset` is
// set it stands for the element's position in the loaded file.

import { audio } from '../core/audio_element.js';
import { state } from '../core/page_state.js';

export const has_book = () => state.current_book != null;

export function bookTime() {
  const book = state.current_book;
  if (!book) return 0;
  const file = (book.files || [])[state.file_index];
  const start = file ? file.start || 0 : 0;
  const at = state.pending_offset != null ? state.pending_offset : audio ? audio.currentTime : 0;
  return start + (Number.isFinite(at) ? at : 0);
}
