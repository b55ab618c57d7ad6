// The library piece of the page, as it joins the page's parts (see
// core/parts.js): its listeners, the loading and the view, and what the
// player asks of it: the covers and the current card's PLAYING / PAUSED badge.

import { show_card_play_state } from './book_cards.js';
import { load_cover } from './covers.js';
import { install_library_listeners } from './library_clicks.js';
import { poll_scan, reload_library } from './library_loading.js';
import { render_library } from './library_view.js';
import { follow_shelves } from './shelves_area.js';

export const library_part = {
  install() {
    install_library_listeners();
    // A new width may change the grids' columns and so what is in view.
    window.addEventListener('resize', follow_shelves);
  },
  reload_library,
  poll_scan,
  render_library,
  show_card_play_state,
  load_cover,
};
