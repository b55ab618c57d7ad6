// The library piece of the page, as it joins the start-up (see parts.js).

import { install_library_listeners } from './library_clicks.js';
import { poll_scan, reload_library } from './library_loading.js';
import { render_library } from './library_view.js';

export const library_part = {
  install: install_library_listeners,
  reload_library,
  poll_scan,
  render_library,
};
