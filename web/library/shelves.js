// What the shelves area of the library view holds, as blocks for the
// windowed drawing: the default shelves (continue listening, the books
// outside a series, one shelf per series) and the page of one series or
// author.

import { count_text } from '../core/count_text.js';
import { html, isolated } from '../core/escape_html.js';
import { format_length } from '../core/formatters.js';
import { state } from '../core/page_state.js';
import { is_finished, is_started, progress_at } from '../player/progress.js';
import { book_card } from './book_cards.js';
import { sort_books } from './book_sort.js';
import { FOLDED, GRID, whole_block } from './card_window.js';

const CONTINUE_MAX = 12;
const LOOSE_BOOKS = 'Books';  // the shelf of books outside any series; never numbered
// The Continue listening shelf's height until the engine has measured it.
const CONTINUE_HEIGHT = 270;

const total_length = (books) =>
  books.reduce((sum, b) => sum + (Number.isFinite(b.dur) ? b.dur : 0), 0);

// A shelf as a block of the shelves area (see shelves_area.js): its head,
// drawn only when the shelf is, and its cards by place, so that only those
// near the window are made; `card` takes the item and its place from 0. The
// cards' ids (`id_of` of each item) find a card again in the next drawing.
export function grid_block(key, head, items, card, id_of) {
  return {
    kind: GRID, key, head, count: items.length, ids: items.map(id_of),
    cards: (first, end) => items.slice(first, end).map((item, k) => card(item, first + k)),
  };
}

const book_id = (book) => book.id;

// One foldable shelf: its head (name, counts, SHOW or HIDE) and, unless it is
// folded, a grid of numbered cards.
function shelf_block(name, books) {
  const folded = state.collapsed_shelves[name] === true;
  const numbered = name !== LOOSE_BOOKS;
  const head = () => {
    const finished = books.filter(is_finished).length;
    const length = total_length(books);
    let counts = count_text(books.length, 'book');
    if (finished) counts += ` \u00b7 ${finished} finished`;
    if (length > 0) counts += ` \u00b7 ${format_length(length)}`;
    return html`<h2 data-shelf="${name}">${isolated(name)} <span>${counts}</span><span class="tw">${folded ? 'SHOW' : 'HIDE'}</span></h2>`;
  };
  const block = grid_block(`shelf:${name}`, head, books, (b, i) => book_card(b, numbered ? i + 1 : 0), book_id);
  return folded ? { kind: FOLDED, key: block.key, head } : block;
}

// The markup of one whole shelf.
export function render_shelf(name, books) {
  const block = shelf_block(name, books);
  const grid = block.kind === GRID ? html`<div class="grid">${block.cards(0, books.length)}</div>` : '';
  return html`<div class="shelf">${block.head()}${grid}</div>`;
}

// Started and unfinished books, the most recently heard first.
function continue_shelf() {
  const books = state.library_books
    .filter((b) => is_started(b) && !is_finished(b))
    .map((book) => ({ book, at: progress_at(book) }))
    .sort((a, b) => b.at - a.at)
    .slice(0, CONTINUE_MAX)
    .map((entry) => entry.book);
  if (!books.length) return null;
  return whole_block('continue', CONTINUE_HEIGHT,
    () => html`<div class="shelf"><h2>Continue listening</h2><div class="row-scroll">${books.map((b) => book_card(b))}</div></div>`);
}

// The blocks of the default shelves.
export function default_shelves() {
  const loose = [];
  const series = new Map();
  for (const book of state.library_books) {
    if (!book.series) {
      loose.push(book);
      continue;
    }
    const name = String(book.series);
    if (!series.has(name)) series.set(name, []);
    series.get(name).push(book);
  }
  const blocks = [];
  const started = continue_shelf();
  if (started) blocks.push(started);
  if (loose.length) blocks.push(shelf_block(LOOSE_BOOKS, loose));
  for (const [name, books] of series) blocks.push(shelf_block(name, books));
  return blocks;
}

// The books of a group that the built groups no longer hold (a search hides
// them all, or a reload removed the group): a series by its exact name, an
// author by any author text that contains the name.
function books_named(kind, name) {
  if (kind === 'series') return state.library_books.filter((b) => b.series === name);
  return state.library_books.filter((b) => String(b.author == null ? '' : b.author).includes(name));
}

// The page of one group as a block: its head with the back chip and a grid.
export function group_page(kind, groups) {
  const name = state.open_group;
  const group = groups.find((g) => g.name === name);
  const books = group ? group.books : books_named(kind, name);
  const in_order = state.library_sort === 'lib';
  const shown = in_order ? books : sort_books(books);
  const numbered = kind === 'series' && in_order;
  const back = kind === 'series' ? 'SERIES' : 'AUTHORS';
  const head = () => html`<h2 class="grphead"><button class="chip" data-grpback="1">&lsaquo; ALL ${back}</button> ${
    isolated(name)} <span>${count_text(books.length, 'book')} \u00b7 ${format_length(total_length(books))}</span></h2>`;
  return grid_block(`group:${name}`, head, shown, (b, i) => book_card(b, numbered ? i + 1 : 0), book_id);
}
