// The bookmarks list of the panel: a book's marks by book time. Rows carry a
// mark's stored position in `marks`, so deleting from the sorted list removes
// the right one.

import { html, isolated } from '../core/escape_html.js';
import { format_clock } from '../core/formatters.js';
import { icon_svg } from '../core/icons.js';
import { chapter_at } from '../player/book_time.js';
import { find_file, progress_of } from '../player/progress.js';

const MARK_ICON_STYLE = 'width:14px;height:14px;fill:var(--acc);margin-left:auto';

// A mark's book time: the start of its file (by `rel`, see find_file) plus `t`.
export function mark_time(book, mark) {
  const file = (book.files || [])[find_file(book, mark && mark.rel)];
  return (file && Number.isFinite(file.start) ? file.start : 0) + (mark && Number.isFinite(mark.t) ? mark.t : 0);
}

export const marks_of = (book) => {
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

// One row: the mark icon, the time and its chapter, the note, the delete button.
const mark_row = (book) => ({ mark, i, time }) => {
  const chapter = (book.chapters || [])[chapter_at(book, time)];
  const note = typeof mark.note === 'string' && mark.note !== '' ? html`<small>${mark.note}</small>` : '';
  return html`<div class="it" data-mk="${i}"><span class="n">${icon_svg('mark', MARK_ICON_STYLE)}</span><span class="tt">${
    format_clock(time)} \u00b7 ${chapter ? isolated(chapter.title) : ''}${note}</span><button class="x" data-del="${i}" title="Delete">\u00d7</button></div>`;
};

// The bookmark rows as a list: its length and the markup of rows [first, end).
export function book_panel_marks(book) {
  const sorted = sorted_marks(book);
  if (!sorted.length) {
    return { count: 0, empty: html`<div class="none">No bookmarks yet. While listening, press BOOKMARK (or B) to keep a spot.</div>` };
  }
  return { count: sorted.length, rows: (first, end) => sorted.slice(first, end).map(mark_row(book)) };
}
