// Bookmarks: marks inside a book's Progress (`marks`, in the order they were
// saved), each a file `rel`, seconds `t` into that file, a note of at most 200
// characters and the time it was saved. The list shows them by book time;
// rows carry a mark's stored position, so deleting from the sorted list
// removes the right one.

import { chapter_at, locate_time } from './book_time.js';
import { after, now } from './clock.js';
import { html } from './escape_html.js';
import { format_clock } from './formatters.js';
import { icon_svg } from './icons.js';
import { play_from } from './panel_actions.js';
import { render_panel_list } from './panel_list.js';
import { state } from './page_state.js';
import { bookTime } from './player.js';
import { open_pop } from './pop.js';
import { find_file, progress_of, put_progress, record_place } from './progress.js';
import { toast } from './toast.js';
import { panel_book_of, render_panel } from './book_panel.js';

export const NOTE_MAX = 200;
const FOCUS_AFTER_MS = 30;
const MARK_ICON_STYLE = 'width:14px;height:14px;fill:var(--acc);margin-left:auto';

const finite = (x) => typeof x === 'number' && Number.isFinite(x);

// A mark's book time: the start of its file (by `rel`, see find_file) plus `t`.
export function mark_time(book, mark) {
  const file = (book.files || [])[find_file(book, mark && mark.rel)];
  return (file && finite(file.start) ? file.start : 0) + (mark && finite(mark.t) ? mark.t : 0);
}

const marks_of = (book) => {
  const p = progress_of(book);
  return p && Array.isArray(p.marks) ? p.marks : [];
};

// Stored positions of the book's marks in book-time order; equal times keep
// their stored order.
export function sorted_marks(book) {
  return marks_of(book)
    .map((mark, i) => ({ mark, i, time: mark_time(book, mark) }))
    .sort((a, b) => a.time - b.time || a.i - b.i);
}

export function book_panel_marks(book) {
  const sorted = sorted_marks(book);
  if (!sorted.length) {
    return html`<div class="none">No bookmarks yet. While listening, press BOOKMARK (or B) to keep a spot.</div>`;
  }
  return sorted.map(({ mark, i, time }) => {
    const chapter = (book.chapters || [])[chapter_at(book, time)];
    const note = typeof mark.note === 'string' && mark.note !== '' ? html`<small>${mark.note}</small>` : '';
    return html`<div class="it" data-mk="${i}"><span class="n">${icon_svg('mark', MARK_ICON_STYLE)}</span><span class="tt">${
      format_clock(time)} \u00b7 ${chapter ? chapter.title : ''}${note}</span><button class="x" data-del="${i}" title="Delete">\u00d7</button></div>`;
  });
}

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
    html`<h3>BOOKMARK</h3><p>${format_clock(spot)} \u00b7 ${chapter ? chapter.title : ''}</p>` +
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
