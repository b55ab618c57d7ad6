// The search box in the header and the header's two buttons. The library view
// redraws at once on every keystroke: the matching is cheap enough that no
// delay is needed.

import { state } from './page_state.js';
import { page_parts } from './parts.js';

function search_field() {
  return document.getElementById('q');
}

// Takes the box's text as the search: trimmed and lower-cased; the clear
// button shows while the box holds anything at all, blanks included.
function apply_search() {
  const box = search_field();
  if (!box) return;
  state.search_query = box.value.trim().toLowerCase();
  const clear = document.getElementById('qx');
  if (clear) clear.classList.toggle('hidden', box.value === '');
  page_parts.library.render_library();
}

// Escape in the box: empty it and let go of the focus.
export function clear_search() {
  const box = search_field();
  if (!box) return;
  box.value = '';
  apply_search();
  box.blur();
}

export function focus_search() {
  const box = search_field();
  if (box) box.focus();
}

// Listeners on #app, which holds the frame for the page's whole life.
export function install_search_box() {
  const app = document.getElementById('app');
  if (!app) return;
  app.addEventListener('input', (e) => {
    if (e.target && e.target.id === 'q') apply_search();
  });
  app.addEventListener('click', (e) => {
    const target = e.target;
    if (!target || !target.closest) return;
    if (target.closest('#qx')) {
      const box = search_field();
      if (!box) return;
      box.value = '';
      apply_search();
      box.focus();
    } else if (target.closest('#gear')) {
      page_parts.settings.open_settings_box();
    }
  });
}
