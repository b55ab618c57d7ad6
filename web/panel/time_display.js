// The live texts and bars of the book in the player: the chapter's name and
// number, the chapter slider with its two times, the whole-book bar with its
// two times, and the mini bar's line. Runs on every time update of the audio
// element, so it writes a text only when it changed, leaves the slider alone
// while it is dragged, and draws the chapter list and the mini bar again only
// when the chapter changed.

import { playback_rate } from '../core/audio_element.js';
import { format_clock, format_length, format_speed } from '../core/formatters.js';
import { state } from '../core/page_state.js';
import { book_length, book_percent, chapter_at, chapter_end } from '../player/book_time.js';
import { bookTime } from '../player/place.js';
import { render_mini_bar } from './mini_bar.js';
import { shows_current } from './panel_book.js';
import { render_panel_list } from './panel_list.js';

export const display = {
  seek_dragging: false,  // the chapter slider is held: from its first input to its change
  list_chapter: -1,      // chapter index last drawn into the chapter list
  mini_chapter: -1,      // chapter index last drawn into the mini bar
};

// The chapter holding `t` as its start and end; 0 and the book's end without
// chapters.
export function chapter_span(book, t) {
  const c = chapter_at(book, t);
  const chapter = (book.chapters || [])[c];
  return { c, chapter, s: chapter ? chapter.t : 0, e: chapter_end(book, c) };
}

function write_text(id, text) {
  const el = document.getElementById(id);
  if (el && el.textContent !== text) el.textContent = text;
}

// The texts of the live display for book time `t` at rate `r`.
export function time_texts(book, t, r) {
  const { c, chapter, s, e } = chapter_span(book, t);
  const dur = book_length(book);
  const count = (book.chapters || []).length;
  return {
    chapname: chapter ? String(chapter.title == null ? '' : chapter.title) : '',
    chapn: count <= 1 ? '' : `${chapter && chapter.auto ? 'Section' : 'Chapter'} ${c + 1} of ${count}`,
    cpos: format_clock(t - s),
    cleft: '-' + format_clock((e - t) / r),
    bpos: `${format_clock(t)} of ${format_clock(dur)} \u00b7 ${Math.floor(book_percent(t, dur))}%`,
    bleft: format_length((dur - t) / r) + ' left' + (r !== 1 ? ' at ' + format_speed(r) : ''),
  };
}

export function update_time_display() {
  const book = state.current_book;
  if (!book) return;
  const t = bookTime();
  const { c, s, e } = chapter_span(book, t);
  const width = book_percent(t, book_length(book)).toFixed(2) + '%';
  if (shows_current()) {
    const texts = time_texts(book, t, playback_rate());
    for (const id of Object.keys(texts)) write_text(id, texts[id]);
    const slider = document.getElementById('cseek');
    if (slider && !display.seek_dragging) {
      const value = e > s ? ((t - s) / (e - s)) * 1000 : 0;
      slider.value = String(value);
      slider.style.setProperty('--p', value / 10 + '%');
    }
    const bar = document.getElementById('bbar');
    if (bar) bar.style.width = width;
    if (c !== display.list_chapter) {
      display.list_chapter = c;
      if (state.panel_tab === 'ch') render_panel_list();
    }
  }
  if (c !== display.mini_chapter) {
    display.mini_chapter = c;
    render_mini_bar();
  }
  const line = document.getElementById('mpbar');
  if (line) line.style.width = width;
}
