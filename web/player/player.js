// The player: one audio element playing one file of the current book, and the
// operations every control moves it by. Book times are seconds from the start
// of the book; `state.file_index` is the loaded file and `state.pending_offset`
// where in it play starts once the element knows the file (while it is set it
// stands for the element's position). Where the player stands is place.js;
// what the element's events do is player_events.js.
//
// All on the page's one script thread. Every operation runs to its end at
// once except `start_playing`, which may wait for the listen-again answer.

import { audio } from '../core/audio_element.js';
import { now } from '../core/clock.js';
import { confirm_box } from '../core/confirm_box.js';
import { html, isolated } from '../core/escape_html.js';
import { file_url } from '../core/file_url.js';
import { state } from '../core/page_state.js';
import { page_parts } from '../core/parts.js';
import { error_text, toast } from '../core/toast.js';
import { settings, write_setting } from '../core/ui_settings.js';
import { redraw_views, show_play_state } from '../core/views.js';
import { book_length, chapter_at, locate_time } from './book_time.js';
import { media_chapter_check, update_media_metadata, update_media_state } from './media_session.js';
import { bookTime } from './place.js';
import { book_speed, find_file, progress_of, record_place } from './progress.js';

const LISTEN_AGAIN_WITHIN_S = 30;

let last_pause_at = 0;  // ms since 1970 when play last stopped; 0 = none

// The live time texts and the media session's chapter, after the place moved.
export function show_time() {
  page_parts.panel.update_time_display();
  media_chapter_check();
}

// The toast for a file of the current book that cannot be opened: its drive
// or folder is not there, or the page has no URL for it.
export function tell_cannot_open() {
  const book = state.current_book;
  const file = book && (book.files || [])[state.file_index];
  toast("Couldn't open \"" + (file ? file.rel : '?') + '" - is the drive plugged in?');
}

export function load_file(i, offset, play) {
  const book = state.current_book;
  const file = book && (book.files || [])[i];
  if (!file || !audio) return;
  state.file_index = i;
  state.pending_offset = Math.max(0, Number.isFinite(offset) ? offset : 0);
  const url = file_url(file.path);
  // Never an empty src: the engine would load the page itself. Without a URL
  // the file cannot be opened: the element lets go of the file it held, so
  // nothing of another file plays on.
  if (url == null) {
    audio.pause();
    audio.removeAttribute('src');
    audio.load();
    tell_cannot_open();
    show_play_state();
    return;
  }
  audio.src = url;
  const speed = book_speed(book);
  audio.playbackRate = speed;
  audio.defaultPlaybackRate = speed;
  if (play) Promise.resolve(audio.play()).catch(() => {});
}

export function openBook(book, play, time) {
  if (!book) return;
  const old = state.current_book;
  if (old && old.id !== book.id) {
    record_place(true);
    if (audio) audio.pause();
  }
  state.current_book = book;
  settings.last = book.id;
  write_setting('books.last', book.id);
  let file = 0;
  let offset = 0;
  const p = progress_of(book);
  if (Number.isFinite(time)) ({ file, offset } = locate_time(book, time));
  else if (p) {
    file = find_file(book, p.rel);
    offset = Number.isFinite(p.t) ? p.t : 0;
  }
  last_pause_at = p && Number.isFinite(p.at) ? p.at : 0;
  load_file(file, offset, play);
  document.body.classList.add('has-book');
  // A pause() followed at once by a new src fires no pause event: show the
  // paused state here.
  show_play_state();
  update_media_state();
  update_media_metadata();
  redraw_views();
}

export function seekBook(time) {
  const book = state.current_book;
  if (!book || !Number.isFinite(time) || !audio) return;
  if (!(book.files || []).length) return;
  const { file, offset } = locate_time(book, time);
  if (file === state.file_index) {
    if (state.pending_offset != null) state.pending_offset = offset;
    else audio.currentTime = offset;
  } else {
    load_file(file, offset, !audio.paused);
  }
  record_place(false);
  show_time();
}

export const skip = (seconds) => {
  if (Number.isFinite(seconds)) seekBook(bookTime() + seconds);
};

export function chapterJump(step) {
  const book = state.current_book;
  if (!book) return;
  const chapters = book.chapters || [];
  if (!chapters.length) {
    seekBook(0);
    return;
  }
  const t = bookTime();
  const c = chapter_at(book, t);
  if (step < 0 && t - chapters[c].t > 3) {
    seekBook(chapters[c].t);
    return;
  }
  const target = Math.min(Math.max(0, c + step), chapters.length - 1);
  seekBook(chapters[target].t);
}

// Seconds to go back after a pause of `paused_s` seconds.
export function smart_rewind(paused_s) {
  if (paused_s > 3600) return 20;
  if (paused_s > 300) return 10;
  if (paused_s > 60) return 4;
  return 0;
}

export async function start_playing() {
  const book = state.current_book;
  if (!book || !audio) return;
  const p = progress_of(book);
  if (p && p.fin === true && book_length(book) - bookTime() < LISTEN_AGAIN_WITHIN_S) {
    const again = await confirm_box(
      'Listen again?',
      html`You finished <b>${isolated(book.title)}</b>. Start it again from the beginning?`,
      'START AGAIN',
    );
    if (!again) return;
    p.fin = false;
    seekBook(0);
  }
  if (settings.smart && last_pause_at !== 0) {
    const back = smart_rewind((now() - last_pause_at) / 1000);
    if (back) skip(-back);
  }
  // A file that could not be opened is tried again, from where it would start.
  if (audio.error) {
    load_file(state.file_index, state.pending_offset ?? audio.currentTime, true);
    return;
  }
  try {
    await audio.play();
  } catch (e) {
    // Cut short by a pause or a new source (the engine may leave a play after
    // a seek while paused pending until then): nothing failed.
    // A file that cannot be opened was told of by the element's error event.
    if ((e && e.name === 'AbortError') || audio.error) return;
    toast("Couldn't play: " + error_text(e));
  }
}

export function pause_playing() {
  if (audio) audio.pause();
}

export function toggle_play() {
  if (!audio || audio.paused) start_playing();
  else pause_playing();
}

export function setSpeed(x) {
  if (!Number.isFinite(x) || !audio) return;
  const speed = Math.floor(Math.min(3, Math.max(0.5, x)) * 100 + 0.5) / 100;
  audio.playbackRate = speed;
  audio.defaultPlaybackRate = speed;
  const book = state.current_book;
  if (book) {
    const p = progress_of(book);
    if (p) p.speed = speed;
    record_place(false);
  }
  show_time();
  page_parts.panel.render_tools();
}

// Play stopped now: the smart rewind counts the pause from here.
export function note_pause() {
  last_pause_at = now();
}

// After a library reload: the fresh record of the current book becomes
// current when it still holds the loaded file (same path, else same rel); the
// index follows the file. Otherwise the old record stays current, so the
// playing file and its place are never mixed with another file's. Gives
// whether the fresh record was taken.
export function adopt_reloaded_book(fresh) {
  const book = state.current_book;
  if (!book || !fresh || fresh.id !== book.id) return false;
  const loaded = (book.files || [])[state.file_index];
  const files = fresh.files || [];
  let i = loaded ? files.findIndex((f) => f.path === loaded.path) : 0;
  if (loaded && i < 0) i = files.findIndex((f) => f.rel === loaded.rel);
  if (i < 0) return false;
  state.current_book = fresh;
  state.file_index = i;
  return true;
}
