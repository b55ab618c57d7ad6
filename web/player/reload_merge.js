// The player's side of a library reload: whose place of the current book wins,
// and which record of it stays current. `reload_library` calls
// `adopt_reload` once its replies are in and `library_books` and
// `books_by_id` are replaced, in place of setting `progress_map` itself.
//
// The page's own place wins, except while the player is paused, the library
// still holds the book and the stored record was saved later (a place carried over from the phone): then the
// player moves there without playing.

import { audio } from '../core/audio_element.js';
import { state } from '../core/page_state.js';
import { toast } from '../core/toast.js';
import { adopt_reloaded_book, openBook } from './player.js';

export function adopt_reload(progress_reply) {
  // Keys are book ids, so the map has no prototype ("__proto__" is a valid id).
  const reply = Object.assign(Object.create(null), progress_reply && typeof progress_reply === 'object' ? progress_reply : {});
  const book = state.current_book;
  const mine = book ? state.progress_map[book.id] : undefined;
  state.progress_map = reply;
  if (!book || !mine) {
    if (book) adopt_reloaded_book(state.books_by_id.get(book.id));
    return;
  }
  const theirs = reply[book.id];
  const fresh = state.books_by_id.get(book.id);
  const at_of = (p) => (p && Number.isFinite(p.at) ? p.at : 0);
  // A book the library no longer holds plays on where the page has it.
  const stored_wins = !!(fresh && audio && audio.paused && theirs && at_of(theirs) > at_of(mine));
  if (!stored_wins) reply[book.id] = mine;
  adopt_reloaded_book(fresh);
  if (stored_wins) {
    openBook(state.current_book, false);
    toast('Carried on from your phone: ' + state.current_book.title);
  }
}
