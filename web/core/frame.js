// The page frame: the library column with its header, the book panel, the
// mini player bar and the toast line. Drawn once into #app at start.

import { html } from './escape_html.js';
import { icon_svg } from './icons.js';
import { logo } from './logo.js';

export function draw_frame() {
  const app = document.getElementById('app');
  if (!app) return;
  app.innerHTML = String(html`<div class="lib"><header>${logo()}<div class="word">TAV<b>RO</b><sup>BOOKS</sup></div><div class="search">${icon_svg('search')}<input id="q" placeholder="Search books, authors, series"><button id="qx" class="qx hidden" title="Clear search" aria-label="Clear search">&times;</button></div><button id="gear" class="icon-btn" title="Settings">${icon_svg('gear')}</button></header><div id="libbody" style="flex:1;display:flex;flex-direction:column;min-height:0"></div></div><aside id="side" class="side hidden"></aside><div id="mini" class="mini"></div><div id="toast" class="toast"></div>`);
}
