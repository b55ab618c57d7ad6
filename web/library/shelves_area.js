// The scrolling shelves area of the library view, drawn by window: of the
// blocks the view gives (shelves, empty texts), only those in or near the
// window go into the document, and of a long grid only its card rows near the
// window; spacers stand in for the rest at the height it would take.
//
// The drawn band moves by edits at its edges: blocks and card rows that stay
// are the same elements (with their covers, and with the node a click left
// for the engine's keyboard scrolling); rows coming near are put in and rows
// far behind taken out. Nothing on a scroll walks every block: the blocks'
// layout is worked out once per geometry. The band moves in one step when
// the view nears its edge: in the engine a frame that changes the document
// costs far more than one that only scrolls, whatever it changed (100 to
// 250 ms against 16 on a busy machine), so a row a frame ahead of the
// scroll, tried first, made more slow frames, not fewer. A new width (the window, the book panel beside the
// area) keeps the person's place: the card at the top of the view, or the
// card just clicked, stays where it was.

import { span_of } from '../core/row_window.js';
import {
  SHELF, block_height, block_tops, card_place, geometry, grid_columns, outer_spacers, place_at, place_top, visible_window, window_covers,
} from './card_window.js';
import { attach_covers } from './covers.js';

// The band is drawn with this many window heights above and below the view,
// and drawn again once the view with a quarter of a window around it leaves
// the band.
const DRAW_MARGIN = 1;
const NEED_MARGIN = 0.25;

// The view's blocks and the state of their drawing in the current area.
let area = null;
// What the engine measured, reused by later drawings at the same width.
let measured = { width: -1, cols: 0, pitch: 0, head: 0 };
const static_heights = new Map();  // block key -> measured height

// An area not laid out yet (no width or height) is taken as the window.
function size_of(element) {
  const width = element.clientWidth || window.innerWidth || 0;
  const height = element.clientHeight || window.innerHeight || 0;
  return { width, height };
}

const geometry_for = (width) => geometry(width, measured.width === width ? measured : {});

// The scroll position, no further down than the end of the content allows.
const scroll_top = (element, height) => Math.max(0, Math.min(element.scrollTop, area.layout.end - height));

// Blocks with the heights the engine measured for those drawn whole.
function sized_blocks(blocks) {
  return blocks.map((b, i) => {
    const height = b.count === undefined ? static_heights.get(b.key) : area.whole.get(i);
    return height === undefined ? b : { ...b, height };
  });
}

// The layout of every block for the current geometry, worked out once. The
// shelves measured whole were measured at one width.
function lay_out(width) {
  if (width !== area.width) area.whole.clear();
  area.width = width;
  area.geo = geometry_for(width);
  area.sized = sized_blocks(area.blocks);
  area.layout = block_tops(area.sized, area.geo);
}

function make_spacer(in_grid) {
  const spacer = document.createElement('div');
  spacer.className = 'spacer';
  if (in_grid) spacer.style.gridColumn = '1/-1';
  return spacer;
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
  if (block.count === undefined) return String(block.markup());
  const head = block.head ? String(block.head()) : '';
  return `<div class="shelf">${head}${block.count === null ? '' : '<div class="grid"></div>'}</div>`;
}

// The elements just put in before `ref` (null: at the end of the area) that
// carry the mark `data-block`: a block's own, however many it made.
function marked_before(ref, mark) {
  const nodes = [];
  let node = ref ? ref.previousElementSibling : area.element.lastElementChild;
  for (; node && node.getAttribute('data-block') === mark; node = node.previousElementSibling) nodes.push(node);
  return nodes.reverse();
}

// Puts one block's elements in before `next` (null: at the end of the area,
// before the spacer below) and gives its record. Each element the block makes
// is marked with the block's place in `data-block`, and the record takes the
// elements with its mark, so that a block making no element, or two, is never
// given a neighbour's. (Keys are no mark: the loose books' shelf and a series
// of the same name share one.) Only elements go in: loose text would belong
// to no block and stay behind when its block leaves.
function put_block(index, next) {
  const element = area.element;
  const ref = next || (area.below.parentNode === element ? area.below : null);
  const block = area.sized[index];
  const made = document.createElement('template');
  made.innerHTML = block_markup(block);
  const mark = String(index);
  for (const node of [...made.content.childNodes]) {
    if (node.nodeType === Node.ELEMENT_NODE) node.setAttribute('data-block', mark);
    else node.remove();
  }
  element.insertBefore(made.content, ref);
  const nodes = marked_before(ref, mark);
  const grid = block.count && nodes.length ? nodes[0].querySelector(':scope > .grid') : null;
  // A block drawn whole is measured once; a grid, until one is at this width.
  if (block.count === undefined ? !static_heights.has(block.key) : measured.width !== area.width) {
    area.unmeasured = true;
  }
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

// Whether a shelf's record holds the whole shelf: its head, folded, or with
// every card of its grid.
const drawn_whole = (rec, block) =>
  block.count !== undefined && rec.nodes.length > 0 && (!rec.grid || (rec.first === 0 && rec.end === block.count));

// Brings the document to the window `win`: blocks that stay are kept, those
// leaving are taken out, those coming are put in at the two ends.
function apply(win) {
  const old = area.drawn;
  const recs = area.recs;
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
    for (let i = win.first; i < keep_first; i++) next[i - win.first] = put_block(i, kept);
    for (let i = keep_last + 1; i <= win.last; i++) next[i - win.first] = put_block(i, null);
  } else {
    for (let i = win.first; i <= win.last; i++) next[i - win.first] = put_block(i, null);
  }
  next.forEach((rec, k) => {
    const block = area.sized[win.first + k];
    if (rec.grid) fit_grid(rec, block, win.cards[k]);
    if (!area.whole.has(win.first + k) && drawn_whole(rec, block)) area.new_whole = true;
  });
  const { above, below } = outer_spacers(area.sized, area.layout, win);
  set_spacer(area.element, area.above, above, true);
  set_spacer(area.element, area.below, below, false);
  area.drawn = win;
  area.recs = next;
}

// Draws what the span of the content needs.
function draw_span(span) {
  apply(visible_window(area.sized, area.geo, area.layout, span));
  attach_covers(area.element);
}

// The height the engine gave a block's elements, from the first one's top
// to the last one's bottom.
const nodes_height = (nodes) => nodes.at(-1).getBoundingClientRect().bottom - nodes[0].getBoundingClientRect().top;

// What the engine laid out: the columns, the row pitch and the head of the
// grid with the most drawn rows (a grid of one row gives its row's height),
// and the height of each block drawn whole. Forces a layout, so it runs only
// for a width not measured yet or a block not measured. Cards whose titles
// take one line or two make rows of two heights, so the pitch is the mean
// over the rows drawn.
function measure(width) {
  let best = null;
  let one_row = null;
  let head_height = 0;
  let changed = false;
  area.recs.forEach((rec, k) => {
    const block = area.sized[area.drawn.first + k];
    if (!rec.grid) {
      if (block.count !== undefined || !rec.nodes.length) return;
      const height = nodes_height(rec.nodes);
      if (height <= 0) return;
      if (Math.abs((static_heights.get(block.key) || block.height) - height) > 1) changed = true;
      static_heights.set(block.key, height);
      return;
    }
    const head = rec.nodes[0].querySelector(':scope > h2[data-shelf]');
    if (head && !head_height) head_height = head.getBoundingClientRect().height + 8;
    const cards = [...rec.grid.children].filter((c) => c.classList.contains('card'));
    if (!cards.length) return;
    const top = cards[0].getBoundingClientRect().top;
    let cols = 0;
    while (cols < cards.length && Math.abs(cards[cols].getBoundingClientRect().top - top) < 1) cols += 1;
    const rows = Math.floor(cards.length / cols);
    if (cols < cards.length && rows >= 2) {
      const pitch = (cards[(rows - 1) * cols].getBoundingClientRect().top - top) / (rows - 1);
      if (pitch > 0 && (!best || rows > best.rows)) best = { cols, rows, pitch };
    } else if (!one_row) {
      const height = cards[0].getBoundingClientRect().height;
      if (height > 0) one_row = { cols: cols < cards.length ? cols : grid_columns(width), pitch: height + SHELF.row_gap };
    }
  });
  const found = best || one_row;
  // Kept to the engine's fractions of a pixel: a rounded pitch would be off
  // by thousands of rows' worth of fractions at the end of a long grid.
  if (found) measured = { width, cols: found.cols, pitch: found.pitch, head: head_height > 8 ? head_height : 0 };
  area.unmeasured = false;
  const next = geometry_for(width);
  return changed || next.cols !== area.geo.cols || Math.abs(next.pitch - area.geo.pitch) > 0.01 ||
    Math.abs(next.head - area.geo.head) > 0.01;
}

// Measures the shelves drawn whole and not measured yet at this width: the
// height each took stands for its estimate from then on, so that when it
// leaves the band above, the spacer standing for it is that height and the
// cards in view do not move (shelves of one row whose titles take two lines
// are taller than the rows of the grid the pitch was measured on). Whether
// any differed from its estimate.
function measure_whole() {
  if (!area.new_whole) return false;
  area.new_whole = false;
  let changed = false;
  area.recs.forEach((rec, k) => {
    const index = area.drawn.first + k;
    const block = area.sized[index];
    if (area.whole.has(index) || !drawn_whole(rec, block)) return;
    const height = nodes_height(rec.nodes);
    if (height <= 0) return;
    area.whole.set(index, height);
    if (Math.abs(height - block_height(block, area.geo)) > 0.01) changed = true;
  });
  return changed;
}

// Measures what the engine drew and is not measured yet: the geometry when
// `geometry_due`, and the shelves drawn whole. Whether the layout worked out
// differs from it.
function measure_drawn(geometry_due) {
  const geometry_changed = geometry_due && measure(area.width);
  const heights_changed = measure_whole();
  return geometry_changed || heights_changed;
}

// Scrolls to the place, drawn around it; a new scroll position is noted as
// the page's own, so that it does not move the place.
function show_place(place, height) {
  const top = Math.max(0, Math.min(place_top(area.sized, area.geo, area.layout, place), area.layout.end - height));
  draw_span(span_of(top, height, DRAW_MARGIN));
  if (Math.abs(area.element.scrollTop - top) >= 1) area.element.scrollTop = top;
  area.own_top = area.element.scrollTop;
}

// A new width (or the first drawing): the layout again, and the place shown
// as it was; once more when the engine's layout differs from the estimate.
function reflow(width, height) {
  const place = area.place;
  lay_out(width);
  show_place(place, height);
  if (measure_drawn(measured.width !== width || area.unmeasured)) {
    lay_out(width);
    show_place(place, height);
  }
}

// A block drawn whole for the first time (the Continue listening row, an
// empty text, a shelf) is measured; when it differs from its estimate, the
// layout is worked out again and the place in view kept.
function measure_new(height) {
  if (!area.unmeasured && !area.new_whole) return;
  const place = place_at(area.sized, area.geo, area.layout, scroll_top(area.element, height));
  if (!measure_drawn(area.unmeasured)) return;
  lay_out(area.width);
  show_place(place, height);
}

// On a scroll or a new size: a new width lays out again in place; otherwise
// what is in view is drawn at once when it is not yet, and the band follows.
function follow() {
  if (!area || !area.element.isConnected) return;
  const element = area.element;
  const { width, height } = size_of(element);
  if (width !== area.width) {
    reflow(width, height);
    return;
  }
  const top = scroll_top(element, height);
  if (Math.abs(element.scrollTop - area.own_top) >= 1) {
    area.place = place_at(area.sized, area.geo, area.layout, top);
    area.own_top = -1;
  }
  const need = visible_window(area.sized, area.geo, area.layout, span_of(top, height, NEED_MARGIN));
  if (!window_covers(area.drawn, need)) {
    draw_span(span_of(top, height, DRAW_MARGIN));
    measure_new(height);
  }
}

// A click on a card makes it the place to keep: the book panel opening
// beside the area narrows it, and the card clicked stays where it is.
function note_click(event) {
  const card = event.target && event.target.closest ? event.target.closest('.card') : null;
  if (!card || !area || area.element !== event.currentTarget) return;
  const k = area.recs.findIndex((rec) => rec.grid && rec.grid === card.parentNode);
  if (k < 0) return;
  const rec = area.recs[k];
  let position = 0;
  for (let node = card.previousElementSibling; node && node !== rec.before; node = node.previousElementSibling) position += 1;
  const { height } = size_of(area.element);
  area.place = card_place(area.sized, area.geo, area.layout, area.drawn.first + k, rec.first + position,
    scroll_top(area.element, height));
}

// Fills a fresh `.shelves` element with `blocks` from its top.
export function draw_shelves(element, blocks) {
  if (area && area.observer) area.observer.disconnect();
  area = {
    element, blocks, width: -1, geo: null, sized: [], layout: null, observer: null,
    drawn: { first: 0, last: -1, cards: [] }, recs: [], place: null, own_top: 0, unmeasured: false,
    // Shelves measured whole at this width (block index -> height), and
    // whether one drawn whole waits to be measured.
    whole: new Map(), new_whole: false,
    above: make_spacer(false), below: make_spacer(false),
  };
  // Focusable (not by Tab), so that a click anywhere in the area gives it the
  // focus and the keys (PageDown, End, Home, the arrows) scroll it, whatever
  // the drawing took out since.
  element.tabIndex = -1;
  const { width, height } = size_of(element);
  reflow(width, height);
  element.addEventListener('scroll', follow);
  element.addEventListener('click', note_click, true);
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
