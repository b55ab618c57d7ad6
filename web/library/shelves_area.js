// The scrolling shelves area of the library view, drawn by window: of the
// blocks the view gives (shelves, empty texts), only those in or near the
// window go into the document, and of a long grid only its card rows near the
// window; spacers stand in for the rest at the height it would take. Scrolling
// and resizing put in what comes near. Cards keep their markup and order; a
// card already in the document when the window moves stays as it is, with its
// cover.

import { html, raw } from '../core/escape_html.js';
import {
  block_tops, geometry, outer_spacers, span_of, visible_window, window_covers,
} from './card_window.js';
import { attach_covers } from './covers.js';

// The window's band is drawn with this many window heights above and below,
// and drawn again once the part in view (with a quarter of a window) leaves it.
const DRAW_MARGIN = 1;
const NEED_MARGIN = 0.25;

// The view's blocks and the state of their drawing in the current area.
let area = null;
// What the engine measured, reused by later drawings at the same width.
let measured = { width: -1, cols: 0, pitch: 0, head: 0 };
const static_heights = new Map();  // block key -> measured height

const spacer = (height, in_grid) => (height > 0
  ? html`<div class="spacer" style="${raw(in_grid ? 'grid-column:1/-1;' : '')}height:${Math.round(height)}px"></div>`
  : '');

// An area not laid out yet (no width or height) is taken as the window.
function size_of(element) {
  const width = element.clientWidth || window.innerWidth || 0;
  const height = element.clientHeight || window.innerHeight || 0;
  return { width, height };
}

function geometry_for(width) {
  return geometry(width, measured.width === width ? measured : {});
}

// The scroll position, no further down than the end of the content allows.
const scroll_top = (element, layout, height) => Math.max(0, Math.min(element.scrollTop, layout.end - height));

// Blocks with the heights the engine measured for those drawn whole.
function sized_blocks(blocks) {
  return blocks.map((b) => (b.count === undefined && static_heights.has(b.key)
    ? { ...b, height: static_heights.get(b.key) } : b));
}

function block_markup(block, cards) {
  if (block.count === undefined) return block.markup();
  const grid = cards ? html`<div class="grid">${spacer(cards.before, true)}${
    block.cards(cards.first, cards.end)}${spacer(cards.after, true)}</div>` : '';
  return html`<div class="shelf">${block.head ? block.head() : ''}${grid}</div>`;
}

// The element of each drawn card by its block and place, for the next draw.
function drawn_cards(element, win) {
  const found = new Map();
  const children = [...element.children].filter((c) => !c.classList.contains('spacer'));
  children.forEach((child, k) => {
    const cards = win.cards[k];
    if (!cards) return;
    const grid = child.querySelector(':scope > .grid');
    if (!grid) return;
    let index = cards.first;
    for (const card of grid.children) {
      if (card.classList.contains('card')) found.set(`${win.first + k}:${index++}`, card);
    }
  });
  return found;
}

// What the engine laid out: the columns, the row pitch and the head of the
// grid with the most drawn rows, and the height of each block drawn whole.
function measure(element, width) {
  let best = null;
  for (const grid of element.querySelectorAll(':scope > .shelf > .grid')) {
    const cards = [...grid.children].filter((c) => c.classList.contains('card'));
    if (cards.length < 2) continue;
    const top = cards[0].getBoundingClientRect().top;
    let cols = 0;
    while (cols < cards.length && Math.abs(cards[cols].getBoundingClientRect().top - top) < 1) cols += 1;
    const rows = Math.floor(cards.length / cols);
    if (cols >= cards.length || rows < 2) continue;
    const pitch = (cards[(rows - 1) * cols].getBoundingClientRect().top - top) / (rows - 1);
    if (!best || rows > best.rows) best = { cols, rows, pitch };
  }
  const head = element.querySelector(':scope > .shelf > h2[data-shelf]');
  const head_height = head ? head.getBoundingClientRect().height + 8 : 0;
  const before = { ...measured };
  if (measured.width !== width) measured = { width, cols: 0, pitch: 0, head: 0 };
  if (best && best.pitch > 0) measured = { ...measured, cols: best.cols, pitch: Math.round(best.pitch) };
  if (head_height > 8) measured = { ...measured, head: Math.round(head_height) };
  let changed = before.cols !== measured.cols || Math.abs(before.pitch - measured.pitch) > 1 ||
    Math.abs(before.head - measured.head) > 1;
  const children = [...element.children].filter((c) => !c.classList.contains('spacer'));
  children.forEach((child, k) => {
    const block = area.blocks[area.drawn.first + k];
    if (!block || block.count !== undefined) return;
    const height = child.getBoundingClientRect().height;
    if (height <= 0) return;
    if (Math.abs((static_heights.get(block.key) || block.height) - height) > 1) changed = true;
    static_heights.set(block.key, height);
  });
  return changed;
}

// Draws the part of the area the window needs. `keep` reuses the cards
// already drawn (only the window moved; nothing they show changed).
function draw(keep) {
  const element = area.element;
  const { width, height } = size_of(element);
  const geo = geometry_for(width);
  const blocks = sized_blocks(area.blocks);
  const layout = block_tops(blocks, geo);
  const scrolled = element.scrollTop;
  const top = scroll_top(element, layout, height);
  const win = visible_window(blocks, geo, layout, span_of(top, height, DRAW_MARGIN * height));
  const { above, below } = outer_spacers(blocks, layout, win);
  const old = keep && area.drawn ? drawn_cards(element, area.drawn) : new Map();
  const parts = [];
  for (let i = win.first; i <= win.last; i++) parts.push(block_markup(blocks[i], win.cards[i - win.first]));
  element.innerHTML = String(html`${spacer(above, false)}${parts}${spacer(below, false)}`);
  area.drawn = win;
  area.geo = geo;
  area.width = width;
  for (const [key, card] of drawn_cards(element, win)) {
    const before = old.get(key);
    if (before) card.replaceWith(before);
  }
  // Set only when it moved: setting it would stop a scroll under way (a key's).
  if (element.scrollTop !== scrolled) element.scrollTop = scrolled;
  attach_covers(element);
}

// Draws again when the part in view is no longer all drawn, or the width
// changed. A layout that differs from the estimate is drawn once more.
function follow() {
  if (!area || !area.element.isConnected) return;
  const element = area.element;
  const { width, height } = size_of(element);
  if (width === area.width) {
    const blocks = sized_blocks(area.blocks);
    const geo = geometry_for(width);
    const layout = block_tops(blocks, geo);
    const need = visible_window(blocks, geo, layout,
      span_of(scroll_top(element, layout, height), height, NEED_MARGIN * height));
    if (window_covers(area.drawn, need)) return;
  }
  const before = area.geo && area.drawn ? total_height(area.geo) : 0;
  draw(true);
  if (measure(element, width)) draw(true);
  keep_place(element, before);
}

const total_height = (geo) => block_tops(sized_blocks(area.blocks), geo).end;

// When the grids' columns or rows came out other than before (a new width, a
// first measure), the part in view moves by the same share of the whole, so
// the rows in view stay about where they were.
function keep_place(element, before) {
  const after = total_height(area.geo);
  if (before <= 0 || Math.abs(after - before) < 1 || element.scrollTop <= 0) return;
  // The scroll event that follows puts in the rows of the new place.
  element.scrollTop = Math.round(element.scrollTop * (after / before));
}

// Fills a fresh `.shelves` element with `blocks` from its top.
export function draw_shelves(element, blocks) {
  if (area && area.observer) area.observer.disconnect();
  area = { element, blocks, drawn: null, geo: null, width: -1, observer: null };
  draw(false);
  const { width } = size_of(element);
  if (measure(element, width)) draw(true);
  element.addEventListener('scroll', follow);
  // The area's width changes with the window and with the book panel beside
  // it: the columns may change with it.
  if (typeof ResizeObserver === 'function') {
    area.observer = new ResizeObserver(follow);
    area.observer.observe(element);
  }
}

// On window resize, where the area's own size is not observed.
export function follow_shelves() {
  if (typeof ResizeObserver !== 'function') follow();
}
