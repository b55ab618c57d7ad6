// One click listener on #app for the library view, the welcome screen and the
// mini player bar. The first target the clicked element is, or lies inside,
// wins, in this order: filter chip, a group page's back chip, group card,
// shelf head, book card, suggested folder, PICK A FOLDER..., mini bar.

import { state } from '../core/page_state.js';
import { page_parts } from '../core/parts.js';
import { settings, write_setting } from '../core/ui_settings.js';
import { skip, toggle_play } from '../player/player.js';
import { add_folder, pick_folder } from './library_folders.js';
import { render_library } from './library_view.js';

function scroll_shelves_to_top() {
  const shelves = document.querySelector('.shelves');
  if (!shelves) return;
  shelves.scrollTop = 0;
  shelves.scrollLeft = 0;
}

function mini_bar_click(target) {
  if (target.closest('.mplay')) toggle_play();
  else if (target.closest('.mback')) skip(-settings.back);
  else if (state.current_book) page_parts.panel.showBook(state.current_book);
}

const TARGETS = [
  ['[data-f]', (el) => {
    state.library_filter = el.getAttribute('data-f');
    state.open_group = null;
    write_setting('books.filter', state.library_filter);
    render_library();
  }],
  ['[data-grpback]', () => {
    state.open_group = null;
    render_library();
  }],
  ['[data-grp]', (el) => {
    state.open_group = el.getAttribute('data-grp');
    render_library();
    scroll_shelves_to_top();
  }],
  ['[data-shelf]', (el) => {
    const name = el.getAttribute('data-shelf');
    state.collapsed_shelves[name] = state.collapsed_shelves[name] !== true;
    write_setting('books.collapsed', state.collapsed_shelves);
    render_library();
  }],
  ['.card', (el) => {
    const book = state.books_by_id.get(el.getAttribute('data-id'));
    if (book) page_parts.panel.showBook(book);
  }],
  ['[data-root]', (el) => add_folder(el.getAttribute('data-root'))],
  ['#pickroot', () => pick_folder()],
  ['#mini', (el, target) => mini_bar_click(target)],
];

export function on_library_click(event) {
  const target = event.target;
  if (!target || typeof target.closest !== 'function') return undefined;
  for (const [selector, act] of TARGETS) {
    const el = target.closest(selector);
    if (el) return act(el, target);
  }
  return undefined;
}

// The sort menu: the chosen order is kept and the view drawn again.
function on_sort_change(event) {
  const menu = event.target;
  if (!menu || menu.id !== 'sortby') return;
  state.library_sort = menu.value;
  write_setting('books.sort', state.library_sort);
  render_library();
}

export function install_library_listeners() {
  const app = document.getElementById('app');
  if (!app) return;
  app.addEventListener('click', on_library_click);
  app.addEventListener('change', on_sort_change);
}
