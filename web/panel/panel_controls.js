// The book panel's controls: one input, one change and one click listener on
// the document. The panel is drawn again often, so every control is found by
// its id or data attribute at the moment of the event.

import { audio } from '../core/audio_element.js';
import { format_clock } from '../core/formatters.js';
import { state } from '../core/page_state.js';
import { page_parts } from '../core/parts.js';
import { settings, write_setting } from '../core/ui_settings.js';
import { bookTime } from '../player/place.js';
import { sleep_box } from '../player/playback_tick.js';
import { chapterJump, seekBook, skip, toggle_play } from '../player/player.js';
import { close_panel, render_panel, showBook } from './book_panel.js';
import { bookmark_box, delete_mark, go_to_mark } from './bookmarks.js';
import { play_from, reveal, start_book, start_over, toggle_finished } from './panel_actions.js';
import { panel_book_of } from './panel_book.js';
import { speed_box, speed_slider_moved } from './speed_box.js';
import { chapter_span, display } from './time_display.js';

// The slider's value as a share of the chapter the player is in.
function chapter_slider_span(slider) {
  const { s, e } = chapter_span(state.current_book, bookTime());
  return { s, e, value: Number(slider.value) };
}

function on_input(event) {
  const target = event.target;
  if (!target || !target.id) return;
  if (target.id === 'cseek') {
    if (!state.current_book) return;
    display.seek_dragging = true;
    const { s, e, value } = chapter_slider_span(target);
    target.style.setProperty('--p', value / 10 + '%');
    const cpos = document.getElementById('cpos');
    if (cpos) cpos.textContent = format_clock((value / 1000) * (e - s));
  } else if (target.id === 'vol') {
    const value = Number(target.value);
    settings.vol = Math.min(1, Math.max(0, value / 100));
    if (audio) audio.volume = settings.vol;
    write_setting('books.vol', settings.vol);
    target.style.setProperty('--p', value + '%');
  } else if (target.id === 'spdr') {
    speed_slider_moved(target);
  }
}

function on_change(event) {
  const target = event.target;
  if (!target || target.id !== 'cseek' || !state.current_book) return;
  const { s, e, value } = chapter_slider_span(target);
  display.seek_dragging = false;
  seekBook(s + (value / 1000) * (e - s) - (value >= 1000 ? 0.5 : 0));
}

const BUTTONS = {
  sback: () => close_panel(),
  tonow: () => {
    if (state.current_book) showBook(state.current_book);
  },
  reveal: (book) => reveal(book),
  pp: () => toggle_play(),
  bk: () => skip(-settings.back),
  fw: () => skip(settings.fwd),
  prevch: () => chapterJump(-1),
  nextch: () => chapterJump(1),
  spd: () => speed_box(),
  slp: () => sleep_box(),
  addmk: () => bookmark_box(),
  ontv: () => page_parts.pc.play_on_tv(state.current_book),
  startplay: (book) => start_book(book),
  restart: (book) => start_over(book),
  finbtn: (book) => toggle_finished(book),
};

// Tested in this order, so a bookmark's delete button does not also jump.
const ATTRIBUTES = [
  ['data-tab', (value) => {
    state.panel_tab = value;
    render_panel();
  }],
  ['data-del', (value) => delete_mark(Number(value))],
  ['data-ch', (value, book) => {
    const chapter = (book.chapters || [])[Number(value)];
    if (chapter) play_from(book, chapter.t);
  }],
  ['data-mk', (value) => go_to_mark(Number(value))],
];

export function on_panel_click(event) {
  const target = event.target;
  if (!target || typeof target.closest !== 'function' || !target.closest('#side')) return;
  const book = panel_book_of();
  if (!book) return;
  const button = target.closest('button');
  const id = button ? button.id : '';
  if (id && Object.hasOwn(BUTTONS, id)) {
    BUTTONS[id](book);
    return;
  }
  for (const [name, act] of ATTRIBUTES) {
    const el = target.closest(`[${name}]`);
    if (el) {
      act(el.getAttribute(name), book);
      return;
    }
  }
}

export function install_panel_listeners() {
  document.addEventListener('input', on_input);
  document.addEventListener('change', on_change);
  document.addEventListener('click', on_panel_click);
}
