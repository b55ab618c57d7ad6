// The list under the panel's tabs (#list): the chapters of the panel's book,
// or its bookmarks (bookmark_list.js).

import { html } from '../core/escape_html.js';
import { format_clock } from '../core/formatters.js';
import { state } from '../core/page_state.js';
import { chapter_at, chapter_end } from '../player/book_time.js';
import { book_position, is_started } from '../player/progress.js';
import { book_panel_marks } from './bookmark_list.js';
import { panel_book_of, shows_current } from './panel_book.js';

export function chapter_rows(book) {
  const chapters = book.chapters || [];
  if (!chapters.length) return html`<div class="none">No chapters.</div>`;
  const at = chapter_at(book, book_position(book));
  const marked = is_started(book) || shows_current();
  return chapters.map((chapter, i) => {
    const classes = 'it' + (marked && i === at ? ' cur' : '') + (i < at ? ' done' : '');
    return html`<div class="${classes}" data-ch="${i}"><span class="n">${i + 1}</span><span class="tt">${chapter.title}</span><span class="d">${
      format_clock(chapter_end(book, i) - chapter.t)}</span></div>`;
  });
}

export function render_panel_list() {
  const list = document.getElementById('list');
  const book = panel_book_of();
  if (!list || !book) return;
  list.innerHTML = String(html`${state.panel_tab === 'bm' ? book_panel_marks(book) : chapter_rows(book)}`);
}
