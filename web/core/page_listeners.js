// Window and document listeners that keep the place safe and the panel in
// shape: a save when the page is hidden or unloaded, a panel redraw on resize
// and whenever the layout turns narrow or wide.

import { on_narrow_change } from './layout.js';

export function install_page_listeners(parts) {
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') parts.player.record_place_now();
  });
  window.addEventListener('resize', () => parts.panel.render_panel());
  on_narrow_change(() => parts.panel.render_panel());
  window.addEventListener('beforeunload', () => parts.player.record_place_now());
}
