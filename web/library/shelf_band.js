// The drawn band of the shelves area: the area's element, the spacers above
// and below the blocks drawn, a record per block drawn (its elements and, for
// a grid, the cards drawn between the grid's own spacers) and the window
// drawn. Everything here edits or reads the band's elements; what to draw,
// and where the scroll position goes, is the shelves area's (shelves_area.js).

import { GRID, WHOLE } from './card_window.js';

function make_spacer(in_grid) {
  const spacer = document.createElement('div');
  spacer.className = 'spacer';
  if (in_grid) spacer.style.gridColumn = '1/-1';
  return spacer;
}

// A band with nothing drawn in `element`, which takes the focus of a click
// (not of Tab), so that a click anywhere in the area lets the keys (PageDown,
// End, Home, the arrows) scroll it, whatever a drawing took out since.
export function make_band(element) {
  element.tabIndex = -1;
  return {
    element, above: make_spacer(false), below: make_spacer(false), recs: [], drawn: { first: 0, last: -1, cards: [] },
  };
}

// A spacer is its parent's first or last child while it has a height, and is
// out of the document while it has none (in a grid it would take a row gap).
function set_spacer(parent, spacer, height, first) {
  if (height > 0) {
    spacer.style.height = `${Math.round(height)}px`;
    if (spacer.parentNode !== parent) {
      if (first) parent.prepend(spacer);
      else parent.append(spacer);
    }
  } else if (spacer.parentNode === parent) {
    spacer.remove();
  }
}

// The markup text of one block's element: a whole block's own, or a shelf
// with its head and an empty grid the cards go into.
function block_markup(block) {
  if (block.kind === WHOLE) return String(block.markup());
  const head = block.head ? String(block.head()) : '';
  return `<div class="shelf">${head}${block.kind === GRID ? '<div class="grid"></div>' : ''}</div>`;
}

// The elements just put in before `ref` (null: at the end of the area) that
// carry the mark `data-block`: a block's own, however many it made.
function marked_before(band, ref, mark) {
  const nodes = [];
  let node = ref ? ref.previousElementSibling : band.element.lastElementChild;
  for (; node && node.getAttribute('data-block') === mark; node = node.previousElementSibling) nodes.push(node);
  return nodes.reverse();
}

// Puts the elements of block `index` of `blocks` in before `next` (null: at
// the end of the area, before the spacer below) and gives its record. Each
// element the block makes is marked with the block's place in `data-block`,
// and the record takes the elements with its mark, so that a block making no
// element, or two, is never given a neighbour's. (Keys are no mark: the loose
// books' shelf and a series of the same name share one.) Only elements go
// in: loose text would belong to no block and stay behind when its block
// leaves.
function put_block(band, blocks, index, next) {
  const element = band.element;
  const ref = next || (band.below.parentNode === element ? band.below : null);
  const block = blocks[index];
  const made = document.createElement('template');
  made.innerHTML = block_markup(block);
  const mark = String(index);
  for (const node of [...made.content.childNodes]) {
    if (node.nodeType === Node.ELEMENT_NODE) node.setAttribute('data-block', mark);
    else node.remove();
  }
  element.insertBefore(made.content, ref);
  const nodes = marked_before(band, ref, mark);
  const grid = block.kind === GRID && block.count && nodes.length ? nodes[0].querySelector(':scope > .grid') : null;
  return grid
    ? { nodes, grid, before: make_spacer(true), after: make_spacer(true), first: 0, end: 0 }
    : { nodes, grid: null };
}

// The first element of the records [from, to], if any has one.
function first_node(recs, from, to) {
  for (let k = from; k <= to; k++) if (recs[k].nodes.length) return recs[k].nodes[0];
  return null;
}

// The cards of a drawn grid between its spacers.
const first_card = (rec) => (rec.before.parentNode === rec.grid ? rec.before.nextElementSibling : rec.grid.firstElementChild);
const last_card = (rec) => (rec.after.parentNode === rec.grid ? rec.after.previousElementSibling : rec.grid.lastElementChild);

function take_cards(rec, count, from_front) {
  for (let k = 0; k < count; k++) (from_front ? first_card(rec) : last_card(rec)).remove();
}

function put_cards(rec, block, first, end, at_front) {
  if (end <= first) return;
  const markup = block.cards(first, end).join('');
  if (at_front) {
    if (rec.before.parentNode === rec.grid) rec.before.insertAdjacentHTML('afterend', markup);
    else rec.grid.insertAdjacentHTML('afterbegin', markup);
  } else if (rec.after.parentNode === rec.grid) {
    rec.after.insertAdjacentHTML('beforebegin', markup);
  } else {
    rec.grid.insertAdjacentHTML('beforeend', markup);
  }
}

// Brings a drawn grid to the cards [want.first, want.end): the cards that
// stay are left as they are; cards leave and come at the two ends.
function fit_grid(rec, block, want) {
  if (want.end <= rec.first || want.first >= rec.end) {
    take_cards(rec, rec.end - rec.first, true);
    rec.first = want.first;
    rec.end = want.first;
  }
  if (want.first > rec.first) take_cards(rec, want.first - rec.first, true);
  if (want.end < rec.end) take_cards(rec, rec.end - want.end, false);
  put_cards(rec, block, want.first, Math.max(want.first, rec.first), true);
  put_cards(rec, block, Math.max(want.first, rec.end), want.end, false);
  rec.first = want.first;
  rec.end = want.end;
  set_spacer(rec.grid, rec.before, want.before, true);
  set_spacer(rec.grid, rec.after, want.after, false);
}

// Brings the band to the window `win` of `blocks`, with the spacers above and
// below at the heights given: blocks that stay are kept, those leaving are
// taken out, those coming are put in at the two ends.
export function draw_band(band, blocks, win, spacers) {
  const old = band.drawn;
  const recs = band.recs;
  const keep_first = Math.max(old.first, win.first);
  const keep_last = Math.min(old.last, win.last);
  for (let i = old.first; i <= old.last; i++) {
    if (i < keep_first || i > keep_last) recs[i - old.first].nodes.forEach((node) => node.remove());
  }
  const next = new Array(Math.max(0, win.last - win.first + 1));
  for (let i = keep_first; i <= keep_last; i++) next[i - win.first] = recs[i - old.first];
  if (keep_first <= keep_last) {
    // Blocks coming above go in, in order, before the first element kept.
    const kept = first_node(next, keep_first - win.first, keep_last - win.first);
    for (let i = win.first; i < keep_first; i++) next[i - win.first] = put_block(band, blocks, i, kept);
    for (let i = keep_last + 1; i <= win.last; i++) next[i - win.first] = put_block(band, blocks, i, null);
  } else {
    for (let i = win.first; i <= win.last; i++) next[i - win.first] = put_block(band, blocks, i, null);
  }
  next.forEach((rec, k) => {
    if (rec.grid) fit_grid(rec, blocks[win.first + k], win.cards[k]);
  });
  set_spacer(band.element, band.above, spacers.above, true);
  set_spacer(band.element, band.below, spacers.below, false);
  band.drawn = win;
  band.recs = next;
}

// Where an element's top is in the view, in pixels below the area's top
// edge; null when the engine has not laid it out.
export function offset_in_view(band, node) {
  const rect = node.getBoundingClientRect();
  if (!(rect.height > 0)) return null;
  return rect.top - band.element.getBoundingClientRect().top - band.element.clientTop;
}

// Where each block drawn and laid out stands: its first element's top below
// the view's top (less than nothing above it), by the block's place.
export function drawn_block_tops(band) {
  const tops = new Map();
  band.recs.forEach((rec, k) => {
    const seen = rec.nodes.length ? offset_in_view(band, rec.nodes[0]) : null;
    if (seen !== null) tops.set(band.drawn.first + k, seen);
  });
  return tops;
}

// The element of card `card` of block `index` (null: the block's first
// element), when it is drawn.
export function drawn_node(band, index, card) {
  const rec = band.recs[index - band.drawn.first];
  if (!rec) return null;
  if (card === null) return rec.nodes[0] || null;
  if (!rec.grid || card < rec.first || card >= rec.end) return null;
  let node = first_card(rec);
  for (let k = rec.first; k < card && node; k++) node = node.nextElementSibling;
  return node;
}

// The block and the card of a card element in the band, or null.
export function card_in_band(band, card) {
  const k = band.recs.findIndex((rec) => rec.grid && rec.grid === card.parentNode);
  if (k < 0) return null;
  const rec = band.recs[k];
  let position = 0;
  for (let node = card.previousElementSibling; node && node !== rec.before; node = node.previousElementSibling) position += 1;
  return { block: band.drawn.first + k, card: rec.first + position };
}

// The block of a shelf's head in the band, as a place without a card, or
// null.
export function head_in_band(band, head) {
  const k = band.recs.findIndex((rec) => rec.nodes.includes(head.parentNode));
  return k < 0 ? null : { block: band.drawn.first + k, card: null };
}

// The first thing drawn that reaches into the view: a block's head (with
// whatever is above its grid) or a whole block, as `card` null, or a card of
// a grid; with where its top is in the view (`seen`, less than nothing when
// it starts above the view's top). Null when none is laid out.
export function first_in_view(band) {
  const edge = band.element.getBoundingClientRect().top + band.element.clientTop;
  const reaches = (node, bottom) => {
    const rect = node.getBoundingClientRect();
    return rect.height > 0 && bottom(rect) > edge + 0.5;
  };
  for (let k = 0; k < band.recs.length; k++) {
    const rec = band.recs[k];
    if (!rec.nodes.length) continue;
    const block = band.drawn.first + k;
    const cards = rec.grid ? rec.grid.querySelectorAll(':scope > .card') : [];
    const grid_top = rec.grid && rec.first === 0 && cards.length ? cards[0].getBoundingClientRect().top : null;
    const head_bottom = grid_top === null ? () => rec.nodes.at(-1).getBoundingClientRect().bottom : () => grid_top;
    if (reaches(rec.nodes[0], head_bottom) && (grid_top !== null || !cards.length)) {
      return { block, card: null, seen: offset_in_view(band, rec.nodes[0]) };
    }
    for (let c = 0; c < cards.length; c++) {
      if (reaches(cards[c], (rect) => rect.bottom)) return { block, card: rec.first + c, seen: offset_in_view(band, cards[c]) };
    }
  }
  return null;
}
