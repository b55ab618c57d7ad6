// The list under the panel's tabs (#list): the chapters of the panel's book,
// or its bookmarks (bookmark_list.js), drawn only near the part in view, as a
// book may have thousands of either.

import { html, isolated } from '../core/escape_html.js';
import { format_clock } from '../core/formatters.js';
import { state } from '../core/page_state.js';
import { chapter_at, chapter_end } from '../player/book_time.js';
import { book_position, is_started } from '../player/progress.js';
import { book_panel_marks } from './bookmark_list.js';
import { ROW_ESTIMATE, list_span, rows_cover, rows_in_view } from './list_window.js';
import { panel_book_of, shows_current } from './panel_book.js';

// The chapter rows as a list: its length and the markup of rows [first, end).
export function chapter_rows(book) {
  const chapters = book.chapters || [];
  if (!chapters.length) return { count: 0, empty: html`<div class="none">No chapters.</div>` };
  const at = chapter_at(book, book_position(book));
  const marked = is_started(book) || shows_current();
  const row = (chapter, i) => {
    const classes = 'it' + (marked && i === at ? ' cur' : '') + (i < at ? ' done' : '');
    return html`<div class="${classes}" data-ch="${i}"><span class="n">${i + 1}</span><span class="tt">${isolated(chapter.title)}</span><span class="d">${
      format_clock(chapter_end(book, i) - chapter.t)}</span></div>`;
  };
  return { count: chapters.length, rows: (first, end) => chapters.slice(first, end).map((c, k) => row(c, first + k)) };
}

// The list drawn last, and the row height the engine laid out per tab.
let drawn = null;
const row_heights = { ch: 0, bm: 0 };

const spacer = (height) => (height > 0 ? html`<div class="spacer" style="height:${Math.round(height)}px"></div>` : '');

// The list's scrolling panel part (.bk), and the span of the list to draw
// (list_window.js: list_span) for the list's place in it.
function span_in(list, margin, length) {
  const scroller = list.closest('.bk') || list;
  const height = scroller.clientHeight || window.innerHeight || 0;
  const box = scroller.getBoundingClientRect();
  // Without layout (no height) the list is taken to start the scrolled part.
  const list_top = box.height > 0 ? list.getBoundingClientRect().top - box.top + scroller.scrollTop : 0;
  return { scroller, ...list_span(scroller.scrollTop - list_top, height, length, margin) };
}

// The height of the rows drawn, by their places on screen; 0 without layout.
function measured_row_height(list) {
  const rows = list.querySelectorAll(':scope > .it');
  if (rows.length < 2) return 0;
  const height = (rows[rows.length - 1].getBoundingClientRect().bottom - rows[0].getBoundingClientRect().top) / rows.length;
  return height > 0 ? height : 0;
}

function draw_list(list, model, tab) {
  if (!model.count) {
    list.innerHTML = String(model.empty);
    drawn = null;
    return;
  }
  const row_height = row_heights[tab] || ROW_ESTIMATE;
  const span = span_in(list, 1, model.count * row_height);
  const view = rows_in_view(model.count, row_height, span);
  list.innerHTML = String(html`${spacer(view.before)}${model.rows(view.first, view.end)}${spacer(view.after)}`);
  drawn = { list, model, tab, view, row_height };
  if (!follow_lists.has(span.scroller)) {
    follow_lists.add(span.scroller);
    span.scroller.addEventListener('scroll', follow_list);
  }
}

const follow_lists = new WeakSet();

// Scrolling the panel: the rows that come near are put in.
function follow_list() {
  if (!drawn || !drawn.list.isConnected) return;
  const span = span_in(drawn.list, 0.25, drawn.model.count * drawn.row_height);
  if (rows_cover(drawn.view, rows_in_view(drawn.model.count, drawn.row_height, span))) return;
  draw_list(drawn.list, drawn.model, drawn.tab);
}

// The chapters or bookmarks of the panel's book: only the rows near the
// part of the panel in view go into the document; the rest stand as spacers.
export function render_panel_list() {
  const list = document.getElementById('list');
  const book = panel_book_of();
  if (!list || !book) return;
  const tab = state.panel_tab === 'bm' ? 'bm' : 'ch';
  const model = tab === 'bm' ? book_panel_marks(book) : chapter_rows(book);
  draw_list(list, model, tab);
  const height = measured_row_height(list);
  if (height > 0 && Math.abs(height - (row_heights[tab] || ROW_ESTIMATE)) > 0.5) {
    row_heights[tab] = height;
    draw_list(list, model, tab);
  }
}
