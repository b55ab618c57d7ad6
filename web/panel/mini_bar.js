// The mini player bar (#mini): the book in the player while the panel is
// closed in a narrow window (the style sheet decides when it shows). Its
// clicks belong to the library's listener on #app.

import { audio } from '../core/audio_element.js';
import { html, isolated } from '../core/escape_html.js';
import { icon_svg } from '../core/icons.js';
import { state } from '../core/page_state.js';
import { attach_covers, cover_markup } from '../library/covers.js';
import { book_length, book_percent, chapter_at } from '../player/book_time.js';
import { bookTime } from '../player/place.js';

const COVER_BOX = 'position:relative;width:44px;height:44px;border-radius:6px;overflow:hidden;flex:none';

export function render_mini_bar() {
  const bar = document.getElementById('mini');
  if (!bar) return;
  const book = state.current_book;
  if (!book) {
    bar.innerHTML = '';
    return;
  }
  const t = bookTime();
  const chapter = (book.chapters || [])[chapter_at(book, t)];
  const width = book_percent(t, book_length(book)).toFixed(2) + '%';
  const paused = !audio || audio.paused;
  bar.innerHTML = String(
    html`<div style="${COVER_BOX}">${cover_markup(book)}</div><div class="tt"><div>${isolated(book.title)}</div><div class="a">${chapter ? isolated(chapter.title) : ''}</div></div>` +
    html`<button class="skipb mback" title="Back">${icon_svg('back')}</button><button class="mplay">${icon_svg(paused ? 'play' : 'pause')}</button>` +
    html`<div class="mp"><i id="mpbar" style="width:${width}"></i></div>`,
  );
  attach_covers(bar);
}
