// Window and document listeners that keep the place safe: a save when the
// page is hidden or unloaded. The other pieces install their own.

import { page_parts } from './parts.js';

export function install_page_listeners() {
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') page_parts.player.record_place_now();
  });
  window.addEventListener('beforeunload', () => page_parts.player.record_place_now());
}
