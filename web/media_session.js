// The platform's media session: what the system's media controls show, and
// the media keys driving the player. The metadata is rebuilt only when a book
// is opened or the chapter changes, never on every time update.

import { audio } from './audio_element.js';
import { chapter_at } from './book_time.js';
import { state } from './page_state.js';
import { bookTime, chapterJump, pause_playing, skip, start_playing } from './player.js';
import { settings } from './ui_settings.js';
import { view_hooks } from './view_hooks.js';

const ARTWORK_SIZES = '512x512';

let media_chapter = -1;  // chapter index last shown; shared by all books

function session() {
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
    .then(() => view_hooks.load_cover(book))
    .then((cover) => {
      // A cover that comes after another book was opened belongs to no one.
      if (state.current_book !== book) return;
      const fields = media_metadata_fields(book, chapter_at(book, bookTime()), cover);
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

// The six handlers, once at script load. The offsets an action carries are
// ignored: a seek always moves by the person's own setting.
export function install_media_session() {
  const ms = session();
  if (!ms) return;
  const actions = {
    play: () => start_playing(),
    pause: () => pause_playing(),
    seekbackward: () => skip(-settings.back),
    seekforward: () => skip(settings.fwd),
    previoustrack: () => chapterJump(-1),
    nexttrack: () => chapterJump(1),
  };
  for (const [action, handler] of Object.entries(actions)) {
    try {
      ms.setActionHandler(action, () => {
        if (state.current_book) handler();
      });
    } catch {
      // an action the platform does not offer; the others stay
    }
  }
}
