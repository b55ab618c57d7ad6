// What the player and the places ask of the views they do not own, through
// the page's parts: every view that shows books and places drawn again, and
// the play state shown wherever it shows.

import { page_parts } from './parts.js';

// The library view, then the book panel, then the mini player bar. Run after
// a library reload, after a book is opened or ends, and after places change
// outside the player.
export function redraw_views() {
  page_parts.library.render_library();
  page_parts.panel.render_panel();
  page_parts.panel.render_mini_bar();
}

// On play, pause and error: the panel's play button and the mini bar, then the
// current card's PLAYING / PAUSED badge.
export function show_play_state() {
  page_parts.panel.show_play_state();
  page_parts.library.show_card_play_state();
}
