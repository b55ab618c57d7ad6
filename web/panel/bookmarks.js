// Bookmarks: marks inside a book's Progress (`marks`, in the order they were
// saved), each a file `rel`, seconds `t` into that file, a note of at most 200
// characters and the time it was saved. Here the BOOKMARK box and what a
// click on a row of the list (bookmark_list.js) does.

import { after, now } from '../core/clock.js';
import { html, isolated } from '../core/escape_html.js';
import { format_clock } from '../core/formatters.js';
import { state } from '../core/page_state.js';
import { open_pop } from '../core/pop.js';
import { toast } from '../core/toast.js';
import { chapter_at, locate_time } from '../player/book_time.js';
import { bookTime } from '../player/place.js';
import { progress_of, put_progress, record_place } from '../player/progress.js';
import { render_panel } from './book_panel.js';
import { mark_time, marks_of } from './bookmark_list.js';
import { play_from } from './panel_actions.js';
import { panel_book_of } from './panel_book.js';
import { render_panel_list } from './panel_list.js';

export const NOTE_MAX = 200;
const FOCUS_AFTER_MS = 30;

// Appends a mark at book time `spot` with `note` to `book` and sends its
// Progress at once.
export function save_mark(book, spot, note) {
  if (state.current_book && state.current_book.id === book.id) record_place(true);
  const p = progress_of(book) || { rel: '', t: 0, speed: 1, fin: false, at: now(), marks: [] };
  const { file, offset } = locate_time(book, spot);
  const rel = ((book.files || [])[file] || {}).rel || '';
  if (!Array.isArray(p.marks)) p.marks = [];
  p.marks.push({ rel, t: offset, note: String(note).trim().slice(0, NOTE_MAX), at: now() });
  put_progress(book, p);
}

export function bookmark_box() {
  const book = state.current_book;
  if (!book) return;
  const spot = bookTime();
  const chapter = (book.chapters || [])[chapter_at(book, spot)];
  open_pop(
    html`<h3>BOOKMARK</h3><p>${format_clock(spot)} \u00b7 ${chapter ? isolated(chapter.title) : ''}</p>` +
      html`<input id="mknote" type="text" maxlength="${NOTE_MAX}" placeholder="A note (optional)">` +
      html`<div class="btns"><button class="big alt" data-close>CANCEL</button><button class="big" data-ok>SAVE</button></div>`,
    (target, close) => {
      if (!target.closest('[data-ok]')) return;
      const field = document.getElementById('mknote');
      save_mark(book, spot, field ? field.value : '');
      close();
      toast('Bookmark saved');
      // On the BOOKMARKS tab only the list; the tab's count waits for the
      // next whole drawing.
      if (state.panel_tab === 'bm') render_panel_list();
      else render_panel();
    },
  );
  const field = document.getElementById('mknote');
  if (!field) return;
  field.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    const save = document.querySelector('.pop-wrap [data-ok]');
    if (save) save.click();
  });
  after(FOCUS_AFTER_MS, () => {
    if (field.isConnected) field.focus();
  });
}

// A click on a mark's row: play from it.
export function go_to_mark(index) {
  const book = panel_book_of();
  const mark = marks_of(book)[index];
  if (!book || !mark) return;
  play_from(book, mark_time(book, mark));
}

// A click on a mark's × button.
export function delete_mark(index) {
  const book = panel_book_of();
  const p = progress_of(book);
  if (!p || !Array.isArray(p.marks) || !(index >= 0 && index < p.marks.length)) return;
  p.marks.splice(index, 1);
  put_progress(book, p);
  render_panel();
}
