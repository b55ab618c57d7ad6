// The book panel's members of the page's parts (see core/parts.js), with what
// the player asks of it: the panel, its tools row, the live time display and
// the play state of its buttons and the mini bar.

import { on_narrow_change } from '../core/layout.js';
import { guarded } from '../core/parts.js';
import { close_panel, render_panel, render_tools, show_in_panel, showBook } from './book_panel.js';
import { bookmark_box } from './bookmarks.js';
import { render_mini_bar } from './mini_bar.js';
import { install_panel_listeners } from './panel_controls.js';
import { show_play_state } from './play_state.js';
import { update_time_display } from './time_display.js';

export const panel_part = {
  install() {
    install_panel_listeners();
    // The panel's shape follows the width: beside the library, or over it
    // in a narrow window. A failure is logged, as the parts' members' are.
    const redraw = guarded('panel', 'render_panel', render_panel);
    window.addEventListener('resize', redraw);
    on_narrow_change(redraw);
  },
  render_panel,
  render_tools,
  update_time_display,
  show_play_state,
  render_mini_bar,
  showBook,
  show_in_panel,
  close_panel,
  bookmark_box,
};
