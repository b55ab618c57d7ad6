// The book panel's members of the page's parts (see parts.js), and what it
// lends the player: the panel, its tools row, the live time display and the
// play state (which takes the library's card badge along).

import { bookmark_box } from './bookmarks.js';
import { close_panel, render_panel, render_tools, showBook } from './book_panel.js';
import { render_mini_bar } from './mini_bar.js';
import { install_panel_listeners } from './panel_controls.js';
import { show_play_state } from './play_state.js';
import { update_time_display } from './time_display.js';
import { view_hooks } from './view_hooks.js';

export const panel_part = {
  install() {
    Object.assign(view_hooks, { render_panel, render_tools, update_time_display, show_play_state });
    install_panel_listeners();
  },
  render_panel,
  render_mini_bar,
  showBook,
  close_panel,
  bookmark_box,
};
