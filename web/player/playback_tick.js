// The 1 s playback tick and the sleep timer. While the current book plays,
// each tick adds a listened second to its record, every fifth playing tick
// saves the place, and the sleep timer is checked.
//
// A "min" timer ends at a moment of wall-clock time (`end`), so a tick that
// the engine delays or throttles only delays the check; it never stretches
// the timer. The timer lives in page memory only and is not tied to a book.

import { audio } from '../core/audio_element.js';
import { every, now } from '../core/clock.js';
import { html } from '../core/escape_html.js';
import { format_clock } from '../core/formatters.js';
import { state } from '../core/page_state.js';
import { page_parts } from '../core/parts.js';
import { open_pop } from '../core/pop.js';
import { toast } from '../core/toast.js';
import { settings } from '../core/ui_settings.js';
import { chapter_at, chapter_end } from './book_time.js';
import { bookTime } from './place.js';
import { pause_playing, start_playing } from './player.js';
import { progress_of, record_place } from './progress.js';

const TICK_MS = 1000;
const FADE_S = 10;
const CHAPTER_END_S = 0.6;
const MINUTE_MS = 60000;
const MINUTES = [5, 10, 15, 20, 30, 45, 60, 90];

export const sleep_timer = { mode: 'off', end: 0, chap: -1 };
let tick_count = 0;

function set_volume(v) {
  try {
    audio.volume = Math.min(1, Math.max(0, v));
  } catch {
    // a volume the element refuses leaves the old one
  }
}

export function sleep_left() {
  return sleep_timer.mode === 'min' ? Math.max(0, (sleep_timer.end - now()) / 1000) : 0;
}

// The sleep button's label in the tools row.
export function sleep_label() {
  if (sleep_timer.mode === 'min') return format_clock(sleep_left());
  if (sleep_timer.mode === 'chap') return 'END OF CH.';
  return 'SLEEP';
}

export function set_sleep_timer(mode, minutes = 0) {
  if (audio) set_volume(settings.vol);
  sleep_timer.mode = mode;
  sleep_timer.end = now() + minutes * MINUTE_MS;
  sleep_timer.chap = state.current_book ? chapter_at(state.current_book, bookTime()) : -1;
  if (mode === 'min') toast('Sleep timer: ' + minutes + ' min');
  else if (mode === 'chap') toast('Sleep timer: at the end of this chapter');
  page_parts.panel.render_tools();
}

export function add_five_minutes() {
  sleep_timer.end += 5 * MINUTE_MS;
  set_volume(settings.vol);
  page_parts.panel.render_tools();
}

export function check_sleep() {
  const book = state.current_book;
  if (sleep_timer.mode === 'off' || !book) return;
  if (sleep_timer.mode === 'min') {
    const left = sleep_left();
    if (left <= FADE_S) set_volume(settings.vol * Math.max(0, left / FADE_S));
    if (left <= 0) {
      pause_playing();
      set_volume(settings.vol);
      sleep_timer.mode = 'off';
      toast('Sleep timer - paused. Sleep well!');
    }
  } else if (sleep_timer.mode === 'chap') {
    const t = bookTime();
    const remaining = chapter_end(book, sleep_timer.chap) - t;
    if (chapter_at(book, t) !== sleep_timer.chap || remaining <= CHAPTER_END_S) {
      pause_playing();
      sleep_timer.mode = 'off';
      toast('Sleep timer - end of chapter, paused');
    }
  }
  page_parts.panel.render_tools();
}

export function playback_tick() {
  const book = state.current_book;
  if (!book || !audio || audio.paused) return;
  const p = progress_of(book);
  if (p) p.heard = (Number.isFinite(p.heard) ? p.heard : 0) + 1;
  tick_count += 1;
  if (tick_count % 5 === 0) record_place(false);
  check_sleep();
}

export function start_playback_tick() {
  every(TICK_MS, playback_tick);
}

// The SLEEP TIMER pop-up.
export function sleep_box() {
  const mode = sleep_timer.mode;
  const now_line =
    mode === 'min' ? html`<div class="big-n">${format_clock(sleep_left())}</div>`
    : mode === 'chap' ? html`<div class="big-n">End of chapter</div>` : '';
  const buttons = MINUTES.map((m) => html`<button data-min="${m}">${m} min</button>`);
  open_pop(
    html`<h3>SLEEP TIMER</h3>${now_line}<p>Pauses the book for you. The last 10 seconds fade out.</p>` +
      html`<div class="grid2">${buttons}</div><div class="btns">` +
      (mode !== 'off' ? html`<button class="big alt" data-off>TURN OFF</button>` : '') +
      (mode === 'min' ? html`<button class="big alt" data-add>+5 MIN</button>` : '') +
      html`<button class="big alt" data-chap>END OF CHAPTER</button><button class="big alt" data-close>CLOSE</button></div>`,
    (target, close) => {
      const minutes = target.closest('[data-min]');
      if (minutes) {
        set_sleep_timer('min', Number(minutes.getAttribute('data-min')));
        if (audio && audio.paused) start_playing();
        close();
      } else if (target.closest('[data-chap]')) {
        set_sleep_timer('chap');
        if (audio && audio.paused) start_playing();
        close();
      } else if (target.closest('[data-off]')) {
        set_sleep_timer('off');
        toast('Sleep timer off');
        close();
      } else if (target.closest('[data-add]')) {
        add_five_minutes();
        close();
      }
    },
  );
}
