// The library view in #libbody: the welcome screen, or the filter chips with
// the count and the sort menu, the scan bar, and the shelves of book or group
// cards. Drawn anew whenever anything it shows changes; of the shelves, only
// what is in or near the window goes into the document, and the person's
// place in them stays while the same books are listed. Covers are filled in
// afterwards, for the cards in the document.

import { count_text } from '../core/count_text.js';
import { html, raw } from '../core/escape_html.js';
import { state } from '../core/page_state.js';
import { book_card, group_card } from './book_cards.js';
import { build_groups } from './book_groups.js';
import { book_matches_query, book_passes_filter } from './book_search.js';
import { sort_books } from './book_sort.js';
import { whole_block } from './card_window.js';
import { render_scan_bar } from './scan_bar.js';
import { default_shelves, grid_block, group_page } from './shelves.js';
import { draw_shelves, shelves_place } from './shelves_area.js';
import { note_library_drawing, render_welcome } from './welcome.js';

const CHIPS = [
  ['all', 'ALL'],
  ['on', 'LISTENING'],
  ['new', 'NOT STARTED'],
  ['done', 'FINISHED'],
  ['series', 'SERIES'],
  ['authors', 'AUTHORS'],
];

// Value, label, label in group mode (null: not offered there).
const SORTS = [
  ['lib', 'Library order', 'Library order'],
  ['title', 'Title', 'Name'],
  ['author', 'Author', null],
  ['recent', 'Recently played', 'Recently played'],
  ['long', 'Longest', 'Most books'],
];

// An empty text's height until the engine has measured it.
const EMPTY_HEIGHT = 140;

const EMPTY_GROUPS = {
  series: 'No series found. A folder holding two or more book folders becomes a series.',
  authors: 'No authors found.',
};

function chips_row(count, group_mode) {
  const chips = CHIPS.map(([key, label]) =>
    html`<button class="chip${state.library_filter === key ? ' on' : ''}" data-f="${key}">${label}</button>`);
  const options = SORTS.filter(([, , grouped]) => !group_mode || grouped !== null).map(([value, label, grouped]) =>
    html`<option value="${value}"${state.library_sort === value ? raw(' selected') : ''}>${group_mode ? grouped : label}</option>`);
  return html`<div class="chips">${chips}<span class="count">${count}</span><select id="sortby" title="Sort">${options}</select></div>`;
}

function count_of(group_mode, kind, groups, visible) {
  if (group_mode && state.open_group === null) {
    if (kind === 'series') return `${groups.length} series`;
    return count_text(groups.length, 'author');
  }
  return count_text(visible.length, 'book');
}

// A block drawn whole, as the shelves area takes it.
const whole = (key, height, markup) => whole_block(key, height, () => markup);

function shelves_of(group_mode, kind, groups, visible) {
  if (group_mode && state.open_group !== null) return [group_page(kind, groups)];
  if (group_mode) {
    if (!groups.length) return [whole(`empty:${kind}`, EMPTY_HEIGHT, html`<div class="empty">${EMPTY_GROUPS[kind]}</div>`)];
    return [grid_block('groups', null, groups, (g) => group_card(g.name, g.books), (g) => g.name)];
  }
  if (!visible.length) {
    return [whole('empty', EMPTY_HEIGHT, state.library_books.length
      ? html`<div class="empty">No books match.</div>`
      : html`<div class="empty">No books found yet in your library folders.<br>Settings (the gear) &rarr; ADD FOLDER.</div>`)];
  }
  if (state.search_query !== '' || state.library_filter !== 'all' || state.library_sort !== 'lib') {
    return [grid_block('books', null, sort_books(visible), (b) => book_card(b), (b) => b.id)];
  }
  return default_shelves();
}

// What decides which books the shelves list, and in which order: the
// search, the chip, the sort and the open group. Null while the welcome
// screen shows.
let listed = null;
const listing = () => JSON.stringify([state.search_query, state.library_filter, state.library_sort, state.open_group]);

// The chips row and the scan bar are drawn whole; the shelves area only in
// and near the window (shelves_area.js). A drawing that lists what the one
// before listed (a book played or finished, a reload, a shelf folded) keeps
// the person's place in the shelves; a new search, chip, sort or group
// starts at the top.
export function render_library() {
  const body = document.getElementById('libbody');
  if (!body) return;
  note_library_drawing();
  const joined = !!(state.pc_status && state.pc_status.joined);
  if (!state.library_roots.length && !state.library_books.length && !joined) {
    listed = null;
    render_welcome(body);
    return;
  }
  const group_mode = state.library_filter === 'series' || state.library_filter === 'authors';
  const kind = state.library_filter === 'series' ? 'series' : 'authors';
  const visible = state.library_books.filter(group_mode ? book_matches_query : book_passes_filter);
  const groups = group_mode ? build_groups(kind) : [];
  const now_listed = listing();
  const kept = now_listed === listed ? shelves_place() : null;
  listed = now_listed;
  body.innerHTML = String(html`${chips_row(count_of(group_mode, kind, groups, visible), group_mode)}<div id="scanbar"></div><div class="shelves"></div>`);
  render_scan_bar();
  draw_shelves(body.querySelector('.shelves'), shelves_of(group_mode, kind, groups, visible), kept);
}
