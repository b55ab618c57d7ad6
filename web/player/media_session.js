// The platform's media session: what the system's media controls show, and
// the play state they show. The metadata is rebuilt only when a book is opened
// or the chapter changes, never on every time update. The media keys that
// drive the player are in media_keys.js.

import { audio } from '../core/audio_element.js';
import { state } from '../core/page_state.js';
import { page_parts } from '../core/parts.js';
import { chapter_at } from './book_time.js';
import { bookTime } from './place.js';

const ARTWORK_SIZES = '512x512';

let media_chapter = -1;  // chapter index last shown; shared by all books

export function session() {
  const nav = globalThis.navigator;
  return nav && nav.mediaSession ? nav.mediaSession : null;
}

// What the controls show for `book` at chapter `i`, with the cover URL `cover`.
export function media_metadata_fields(book, i, cover) {
  const chapter = (book.chapters || [])[i];
  return {
    title: (chapter && chapter.title) || book.title || '',
    artist: book.author || '',
    album: book.title || '',
    artwork: cover ? [{ src: cover, sizes: ARTWORK_SIZES }] : [],
  };
}

export function update_media_metadata() {
  const ms = session();
  const book = state.current_book;
  if (!ms || !book) return;
  Promise.resolve()
    .then(() => page_parts.library.load_cover(book))
    .then((cover) => {
      // A cover that comes after another book was opened belongs to no one.
      // A library reload gives the same book a new record: compare ids.
      const current = state.current_book;
      if (!current || current.id !== book.id) return;
      const fields = media_metadata_fields(current, chapter_at(current, bookTime()), cover);
      ms.metadata = new globalThis.MediaMetadata(fields);
    })
    .catch(() => {});
}

export function media_chapter_check() {
  const book = state.current_book;
  if (!session() || !book) return;
  const i = chapter_at(book, bookTime());
  if (i === media_chapter) return;
  media_chapter = i;
  update_media_metadata();
}

export function update_media_state() {
  const ms = session();
  if (ms && audio) ms.playbackState = audio.paused ? 'paused' : 'playing';
}
