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
// scroll, tried first, made more slow frames, not fewer. A new width (the
// window, the book panel beside the area) keeps the person's place: the card
// at the top of the view, or the card just clicked, stays where it was.
//
// Blocks drawn whole are measured (shelf_measures.js) and their heights
// stand for the estimates. Setting the scroll position ends the engine's
// smooth scroll, so while one runs the page sets it only when it must: what a
// measure would move in view, the spacer above takes up, and the scroll
// position takes it back once the scroll rests. The spacer stands for the
// blocks above the band and for nothing else: it cannot be less than
// nothing, and at the first block it is nothing. What it cannot hold goes
// back into the scroll position at once, whole, in one write (the top of the
// library is then in its place, not below an empty spacer).

import { after, cancel, on_frame } from '../core/clock.js';
import { span_of } from '../core/row_window.js';
import {
  GRID, SHELF, WHOLE, block_tops, card_place, outer_spacers, place_at, place_top, visible_window, window_covers,
} from './card_window.js';
import { attach_covers } from './covers.js';
import { for_new_drawing, geometry_for, measure_drawn, measures_at, sized_blocks } from './shelf_measures.js';

// The band is drawn with this many window heights above and below the view,
// and drawn again once the view with a quarter of a window around it leaves
// the band.
const DRAW_MARGIN = 1;
const NEED_MARGIN = 0.25;
// A scroll has come to rest when no scroll event came for this long and then
// for two frames more (a slow frame may hold a running scroll's next step).
const REST_MS = 250;
const REST_FRAMES = 2;
// What a measure drew anew is measured in turn, this many rounds at most.
const MEASURE_ROUNDS = 3;

// The view's blocks and the state of their drawing in the current area.
let area = null;

// An area not laid out yet (no width or height) is taken as the window.
function size_of(element) {
  const width = element.clientWidth || window.innerWidth || 0;
  const height = element.clientHeight || window.innerHeight || 0;
  return { width, height };
}

// The lowest scroll position in the layout: the content's end with the
// area's padding below, less the view.
const last_top = (height) => Math.max(0, area.layout.end + SHELF.area_bottom - height);

// The scroll position in the layout: the document's (with what is owed to it
// given back), less what the spacer above holds beyond the layout's height
// while a scroll runs (`shift`).
const layout_top = (height) =>
  Math.max(0, Math.min(area.element.scrollTop - area.owed - area.shift, last_top(height)));

// The scroll position that shows a place as it was, in the layout.
const top_for = (place, height) => Math.max(0, Math.min(place_top(area.sized, area.geo, area.layout, place), last_top(height)));

// The layout of every block at `width`, with the measures held.
function lay_out(width, measures) {
  area.width = width;
  area.measures = measures_at(measures, width);
  area.geo = geometry_for(area.measures);
  area.sized = sized_blocks(area.blocks, area.measures);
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
  if (block.kind === WHOLE) return String(block.markup());
  const head = block.head ? String(block.head()) : '';
  return `<div class="shelf">${head}${block.kind === GRID ? '<div class="grid"></div>' : ''}</div>`;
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
    if (rec.grid) fit_grid(rec, area.sized[win.first + k], win.cards[k]);
  });
  // The spacer above holds the shift too, but not at the first block: the
  // whole shift is owed to the scroll position then, and the scroll's step
  // pays it in one write (`pay_owed`), with whatever else the step moves.
  const { above, below } = outer_spacers(area.sized, area.layout, win);
  if (win.first === 0 || area.owed !== 0 || above + area.shift < 0) {
    area.owed += area.shift;
    area.shift = 0;
  }
  set_spacer(area.element, area.above, above + area.shift, true);
  set_spacer(area.element, area.below, below, false);
  area.drawn = win;
  area.recs = next;
}

// Draws what the span of the content needs. When the spacer above would
// have to be less than nothing, the few blocks it stands for are drawn too,
// and measured in the same step: the band then starts at the first block.
function draw_span(span) {
  let win = visible_window(area.sized, area.geo, area.layout, span);
  if (win.first > 0 && outer_spacers(area.sized, area.layout, win).above + area.shift < 0) {
    win = visible_window(area.sized, area.geo, area.layout, { from: 0, to: span.to });
  }
  apply(win);
  attach_covers(area.element);
}

// The scroll position just set is the page's own, and the last one seen.
function note_own_top() {
  area.own_top = area.element.scrollTop;
  area.seen_top = area.own_top;
}

// The one write of the scroll position that a step of the page makes.
function set_top(top) {
  if (Math.abs(area.element.scrollTop - top) >= 1) area.element.scrollTop = top;
  note_own_top();
}

// What the spacer above could not hold goes back into the scroll position,
// with nothing in view moving.
function pay_owed() {
  const owed = area.owed;
  area.owed = 0;
  if (Math.abs(owed) >= 0.5) set_top(area.element.scrollTop - owed);
}

// What the engine drew and is not measured yet is measured
// (shelf_measures.js), and the layout takes the new measures; `keep` notes
// what is to stay in view in the layout before (`note`) and draws it in the
// layout after (`draw`). What that drew anew is measured in turn.
function measure_until_holds(keep) {
  for (let k = 0; k < MEASURE_ROUNDS; k++) {
    const view = { sized: area.sized, width: area.width, recs: area.recs, first: area.drawn.first };
    const measures = measure_drawn(view, area.measures);
    if (!measures) return;
    const kept = keep.note();
    lay_out(area.width, measures);
    keep.draw(kept);
  }
}

// While a scroll runs the scroll position stays, and what was drawn before
// the step (`before`) stays where it is in the document: the spacer above
// takes how far its first block kept moved in the layout. Blocks put in
// above it and measured there move nothing in view. When nothing drawn is
// kept (a jump further than the band), the place at the view's top is kept.
const keep_while_scrolling = (height, before) => ({
  note: () => {
    const first = Math.max(before.first, area.drawn.first);
    if (first <= Math.min(before.last, area.drawn.last)) return { block: first, top: area.layout.tops[first] };
    const top = layout_top(height);
    return { place: place_at(area.sized, area.geo, area.layout, top), top };
  },
  draw: (kept) => {
    const now = kept.place ? place_top(area.sized, area.geo, area.layout, kept.place) : area.layout.tops[kept.block];
    area.shift += kept.top - now;
    draw_span(span_of(layout_top(height), height, DRAW_MARGIN));
  },
});

// Shows the scroll position `top_of` gives in the layout, which the measures
// may move, with one write. A clicked card (`place.seen`) is put back where
// it was in the view, measured: the rows above it in the band have the
// heights the engine gave them, not the pitch's.
function show(top_of, height, place = null) {
  const draw = () => {
    area.shift = 0;
    area.owed = 0;
    draw_span(span_of(top_of(), height, DRAW_MARGIN));
  };
  draw();
  measure_until_holds({ note: () => null, draw });
  const top = top_of();
  const seen = place && place.seen !== undefined ? card_top(place) : null;
  set_top(seen === null ? top : Math.max(0, Math.min(seen - place.seen, last_top(height))));
}

// Scrolls to the place as it was.
const show_place = (place, height) => show(() => top_for(place, height), height, place);

// A new width (or the first drawing): the layout again, and the place shown
// as it was.
function reflow(width, height) {
  lay_out(width, area.measures);
  show_place(area.place, height);
}

// The scroll has come to rest: the shift the spacer above held goes back
// into the scroll position, the view unchanged (the band drawn stays as it
// is; a new one would be measured anew).
function rest(drawing) {
  drawing.rest_timer = null;
  drawing.scrolling = false;
  if (area !== drawing || Math.abs(area.shift) < 0.5) return;
  const top = layout_top(size_of(area.element).height);
  area.shift = 0;
  apply(area.drawn);
  area.owed = 0;
  set_top(top);
}

// Rest is `REST_MS` without a scroll event, then `REST_FRAMES` frames
// without one, for the drawing the scroll was in: a new drawing has its own.
function wait_for_rest(drawing) {
  const seen = drawing.scroll_events;
  let frames = 0;
  const frame = () => {
    if (area !== drawing || drawing.scroll_events !== seen) return;
    frames += 1;
    if (frames < REST_FRAMES) on_frame(frame);
    else rest(drawing);
  };
  on_frame(frame);
}

function note_scroll() {
  const drawing = area;
  drawing.scrolling = true;
  drawing.scroll_events += 1;
  cancel(drawing.rest_timer);
  drawing.rest_timer = after(REST_MS, () => {
    drawing.rest_timer = null;
    wait_for_rest(drawing);
  });
}

// On a scroll or a new size: a new width lays out again in place; otherwise
// what is in view is drawn at once when it is not yet, and the band follows.
// A scroll and a new width can come in one frame: the person's scroll is
// their place then too, taken in the layout it was made in, before the new
// width lays out again.
function follow() {
  if (!area || !area.element.isConnected) return;
  const element = area.element;
  const { width, height } = size_of(element);
  const by_person = Math.abs(element.scrollTop - area.own_top) >= 1;
  const moved = Math.abs(element.scrollTop - area.seen_top) >= 1;
  area.seen_top = element.scrollTop;
  if (width !== area.width) {
    if (by_person && moved) area.place = place_at(area.sized, area.geo, area.layout, layout_top(height));
    reflow(width, height);
    return;
  }
  if (by_person) {
    area.own_top = -1;
    note_scroll();
  }
  const top = layout_top(height);
  if (by_person) area.place = place_at(area.sized, area.geo, area.layout, top);
  const need = visible_window(area.sized, area.geo, area.layout, span_of(top, height, NEED_MARGIN));
  if (window_covers(area.drawn, need)) return;
  if (!area.scrolling) {
    show_place(place_at(area.sized, area.geo, area.layout, top), height);
    return;
  }
  const before = area.drawn;
  draw_span(span_of(top, height, DRAW_MARGIN));
  measure_until_holds(keep_while_scrolling(height, before));
  pay_owed();
}

// End and Home go to the end and the top at once, with the end measured
// where it is drawn: the engine's smooth scroll would aim at the end as it
// was estimated when the key was pressed.
function on_key(event) {
  if (!area || area.element !== event.currentTarget || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
  if (event.key !== 'End' && event.key !== 'Home') return;
  event.preventDefault();
  cancel(area.rest_timer);
  area.rest_timer = null;
  area.scrolling = false;
  const { height } = size_of(area.element);
  show(event.key === 'Home' ? () => 0 : () => last_top(height), height);
  area.place = place_at(area.sized, area.geo, area.layout, layout_top(height));
}

// Where a card's top is in the view, in pixels below the area's top edge;
// null when the engine has not laid it out.
function in_view(card) {
  const rect = card.getBoundingClientRect();
  if (!(rect.height > 0)) return null;
  return rect.top - area.element.getBoundingClientRect().top - area.element.clientTop;
}

// Where the card of a place is in the scrolled content, measured; null when
// it is not drawn or not laid out.
function card_top(place) {
  const rec = area.recs[place.block - area.drawn.first];
  if (!rec || !rec.grid || place.card < rec.first || place.card >= rec.end) return null;
  let card = first_card(rec);
  for (let k = rec.first; k < place.card && card; k++) card = card.nextElementSibling;
  const offset = card ? in_view(card) : null;
  return offset === null ? null : offset + area.element.scrollTop;
}

// A click on a card makes it the place to keep: the book panel opening
// beside the area narrows it, and the card clicked stays where it was in the
// view (`seen`).
function note_click(event) {
  const card = event.target && event.target.closest ? event.target.closest('.card') : null;
  if (!card || !area || area.element !== event.currentTarget) return;
  const k = area.recs.findIndex((rec) => rec.grid && rec.grid === card.parentNode);
  if (k < 0) return;
  const rec = area.recs[k];
  let position = 0;
  for (let node = card.previousElementSibling; node && node !== rec.before; node = node.previousElementSibling) position += 1;
  const { height } = size_of(area.element);
  const place = card_place(area.sized, area.geo, area.layout, area.drawn.first + k, rec.first + position,
    layout_top(height));
  const seen = in_view(card);
  area.place = seen === null ? place : { ...place, seen };
}

// Fills a fresh `.shelves` element with `blocks` from its top.
export function draw_shelves(element, blocks) {
  if (area && area.observer) area.observer.disconnect();
  if (area) cancel(area.rest_timer);
  area = {
    element, blocks, width: -1, geo: null, sized: [], layout: null, observer: null,
    // The geometry measured at the last drawing's width stays.
    measures: for_new_drawing(area && area.measures),
    drawn: { first: 0, last: -1, cards: [] }, recs: [], place: null, own_top: 0, seen_top: 0,
    // While a scroll runs: how much more the spacer above holds than the
    // layout's height above the band, so that nothing in view moved; and
    // what it could not hold, owed to the scroll position until the step
    // ends.
    scrolling: false, shift: 0, owed: 0, scroll_events: 0, rest_timer: null,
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
  element.addEventListener('keydown', on_key);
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
