// The cards of the library view: a book card (cover, number in its series,
// badge, progress strip, title and second line) and a group card (a series or
// an author: a stack of covers with the counts).

import { audio } from '../core/audio_element.js';
import { count_text } from '../core/count_text.js';
import { html, isolated } from '../core/escape_html.js';
import { state } from '../core/page_state.js';
import { book_position, is_finished, is_started } from '../player/progress.js';
import { cover_markup } from './covers.js';

const percent = (share) => `${share.toFixed(1)}%`;

// The share of the book heard, 0..100; 0 when the book has no length.
function heard_share(book) {
  const dur = book.dur;
  if (!Number.isFinite(dur) || dur <= 0) return 0;
  const share = (book_position(book) / dur) * 100;
  return Number.isFinite(share) ? Math.max(0, Math.min(100, share)) : 0;
}

const is_current = (book) => !!state.current_book && state.current_book.id === book.id;
const play_state_text = () => (!audio || audio.paused ? 'PAUSED' : 'PLAYING');

function badge(book) {
  if (is_current(book)) return html`<div class="badge now">${play_state_text()}</div>`;
  if (is_finished(book)) return html`<div class="badge">FINISHED</div>`;
  return '';
}

function progress_strip(book) {
  if (!is_started(book) || is_finished(book)) return '';
  return html`<div class="prog"><i style="width:${percent(heard_share(book))}"></i></div>`;
}

// `number` 0 draws no number.
export function book_card(book, number = 0) {
  const second_line = book.author || book.series || '';
  return html`<div class="card${is_current(book) ? ' cur' : ''}" data-id="${book.id}"><div class="cv">${cover_markup(book)}${
    number ? html`<div class="num">${number}</div>` : ''}${badge(book)}${progress_strip(book)}</div><div class="t">${
    isolated(book.title)}</div><div class="a">${isolated(second_line)}</div></div>`;
}

export function group_card(name, books) {
  const finished = books.filter(is_finished).length;
  const listening = books.filter((b) => is_started(b) && !is_finished(b));
  const shown = listening[0] || books.find((b) => !is_finished(b)) || books[0];
  let counts = count_text(books.length, 'book');
  if (finished) counts += ` \u00b7 ${finished} finished`;
  if (listening.length) counts += ` \u00b7 ${listening.length} listening`;
  const done_strip = finished
    ? html`<div class="prog"><i style="width:${percent((finished / books.length) * 100)};background:var(--good)"></i></div>`
    : '';
  return html`<div class="card grp" data-grp="${name}"><div class="cv">${cover_markup(shown)}<div class="badge" style="color:var(--acc)">${
    books.length}</div>${done_strip}</div><div class="t">${isolated(name)}</div><div class="a">${counts}</div></div>`;
}

// On every play and pause: the current card's badge follows the player
// without drawing the view again.
export function show_card_play_state() {
  for (const badge_element of document.querySelectorAll('.card.cur .badge.now')) {
    badge_element.textContent = play_state_text();
  }
}
