// The audio element's events: the measured length of a file corrects the
// book, the place waiting for a loaded file is applied, the next file or the
// end of the book follows an ended one, and every play, pause, error and time
// update is shown.

import { audio } from '../core/audio_element.js';
import { call_command } from '../core/bridge.js';
import { state } from '../core/page_state.js';
import { page_parts } from '../core/parts.js';
import { show_play_state } from '../core/views.js';
import { finish_book } from './finish_book.js';
import { update_media_state } from './media_session.js';
import { load_file, note_pause, show_time, tell_cannot_open } from './player.js';
import { book_speed, record_place } from './progress.js';

const DURATION_SLACK_S = 1.5;

// The element's measured length of the loaded file corrects the book: the
// file's `dur`, every file's `start`, the book's `dur` and the chapters that
// come from the files' own tables (not the evenly spread ones).
function fix_duration(book, d) {
  const f = (book.files || [])[state.file_index];
  if (!f || !Number.isFinite(d) || d <= 0 || Math.abs(d - (f.dur || 0)) <= DURATION_SLACK_S) return;
  const files = book.files;
  const old_starts = files.map((x) => x.start || 0);
  f.dur = d;
  let sum = 0;
  for (const x of files) {
    x.start = sum;
    sum += Number.isFinite(x.dur) ? Math.max(0, x.dur) : 0;
  }
  book.dur = sum;
  for (const c of book.chapters || []) {
    if (c.auto === false && Number.isInteger(c.file) && c.file >= 0 && c.file < files.length) {
      c.t += files[c.file].start - old_starts[c.file];
    }
  }
  call_command('set_dur', { path: f.path, dur: d }).catch(() => {});
  page_parts.panel.render_panel();
}

function on_loadedmetadata() {
  const book = state.current_book;
  if (!book) return;
  const d = audio.duration;
  fix_duration(book, d);
  if (state.pending_offset != null) {
    audio.currentTime = Number.isFinite(d) ? Math.min(state.pending_offset, Math.max(0, d - 0.3)) : state.pending_offset;
    state.pending_offset = null;
  }
  audio.playbackRate = book_speed(book);
  show_time();
}

function on_ended() {
  const book = state.current_book;
  if (!book) return;
  if (state.file_index + 1 < (book.files || []).length) load_file(state.file_index + 1, 0, true);
  else finish_book();
}

function on_pause() {
  note_pause();
  record_place(true);
  show_play_state();
  update_media_state();
}

function on_error() {
  if (!state.current_book || !audio.src) return;
  tell_cannot_open();
  // The element stays "playing" after a failed load: stop it, so the play
  // state shown (and the pause event's save) says paused.
  audio.pause();
  show_play_state();
}

// The element's listeners; once, at script load.
export function install_player_events(element) {
  element.addEventListener('loadedmetadata', on_loadedmetadata);
  element.addEventListener('ended', on_ended);
  element.addEventListener('play', () => {
    show_play_state();
    update_media_state();
  });
  element.addEventListener('pause', on_pause);
  element.addEventListener('timeupdate', show_time);
  element.addEventListener('error', on_error);
}
