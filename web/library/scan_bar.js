// The scan bar above the shelves: the counts of a rescan under way, or the
// last rescan's error (the library folders it could not find).

import { html } from '../core/escape_html.js';
import { state } from '../core/page_state.js';

const count = (v) => (Number.isFinite(v) ? v : 0);

export function render_scan_bar() {
  const bar = document.getElementById('scanbar');
  if (!bar) return;
  const scan = state.scan_status;
  if (scan && scan.running) {
    const done = count(scan.done);
    const total = count(scan.total);
    const width = total ? (100 * done) / total : 0;
    bar.innerHTML = String(html`<div class="scanbar">Looking through your books... ${done}/${total || '?'}<div class="bar"><i style="width:${width}%"></i></div></div>`);
  } else if (scan && scan.error) {
    bar.innerHTML = String(html`<div class="scanbar warn">${scan.error}</div>`);
  } else {
    bar.innerHTML = '';
  }
}
