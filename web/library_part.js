// The library piece of the page, as it joins the start-up (see parts.js), and
// what it lends the player: the redrawing of the views, the covers, the title
// key that tells two copies of one book apart, and the current card's
// PLAYING / PAUSED badge (the book panel's play buttons join it there).

import { show_card_play_state } from './book_cards.js';
import { load_cover } from './covers.js';
import { install_library_listeners } from './library_clicks.js';
import { poll_scan, reload_library } from './library_loading.js';
import { render_library } from './library_view.js';
import { redraw_views } from './redraw_views.js';
import { title_match_key } from './title_match_key.js';
import { view_hooks } from './view_hooks.js';

export const library_part = {
  install() {
    Object.assign(view_hooks, { redraw_views, load_cover, title_match_key, show_play_state: show_card_play_state });
    install_library_listeners();
  },
  reload_library,
  poll_scan,
  render_library,
};
