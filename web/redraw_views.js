// Draws again everything that shows books and places: the library view, then
// the book panel, then the mini player bar. Run after a library reload, after
// a book is opened or ends, and after places change outside the player.

import { page_parts } from './page_parts.js';

export function redraw_views() {
  page_parts.library.render_library();
  page_parts.panel.render_panel();
  page_parts.panel.render_mini_bar();
}
