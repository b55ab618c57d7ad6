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
// at the top of the view, or the card just clicked, stays where it was. So
// does a drawing of the view anew that lists the same books (a book played
// or finished, a reload, a shelf folded): the card or head at the top of the
// view, or the one just clicked, stays where it was in the view; when it is
// gone, the nearest one that remains stays where it was itself.
// The band's elements are edited in shelf_band.js; here is what to draw and
// where the scroll position goes.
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
  SHELF, block_tops, card_place, outer_spacers, place_at, place_top, visible_window, window_covers,
} from './card_window.js';
import { attach_covers } from './covers.js';
import { carry_place } from './kept_place.js';
import {
  card_in_band, draw_band, drawn_block_tops, drawn_node, first_in_view, head_in_band, make_band, offset_in_view,
} from './shelf_band.js';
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

// The view's blocks, their layout, the band drawn of them (shelf_band.js) and
// the bookkeeping of the scroll in the current area.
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
  Math.max(0, Math.min(area.band.element.scrollTop - area.owed - area.shift, last_top(height)));

// What the layout answers (card_window.js), for the blocks as sized now.
const window_for = (span) => visible_window(area.sized, area.geo, area.layout, span);
const place_in_layout = (y) => place_at(area.sized, area.geo, area.layout, y);
const spacers_for = (win) => outer_spacers(area.sized, area.layout, win);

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

// Draws the window `win`. The spacer above holds the shift too, but not at
// the first block: the whole shift is owed to the scroll position then, and
// the scroll's step pays it in one write (`pay_owed`), with whatever else the
// step moves.
function draw(win) {
  const { above, below } = spacers_for(win);
  if (win.first === 0 || area.owed !== 0) {
    area.owed += area.shift;
    area.shift = 0;
  }
  draw_band(area.band, area.sized, win, { above: above + area.shift, below });
}

// Draws what the span of the content needs. When the spacer above would
// have to be less than nothing, the few blocks it stands for are drawn too,
// and measured in the same step: the band then starts at the first block.
function draw_span(span) {
  let win = window_for(span);
  if (win.first > 0 && spacers_for(win).above + area.shift < 0) win = window_for({ from: 0, to: span.to });
  draw(win);
  attach_covers(area.band.element);
}

// The scroll position just set is the page's own, and the last one seen.
function note_own_top() {
  area.own_top = area.band.element.scrollTop;
  area.seen_top = area.own_top;
}

// The one write of the scroll position that a step of the page makes.
function set_top(top) {
  const element = area.band.element;
  if (Math.abs(element.scrollTop - top) >= 1) element.scrollTop = top;
  note_own_top();
}

// What the spacer above could not hold goes back into the scroll position,
// with nothing in view moving.
function pay_owed() {
  const owed = area.owed;
  area.owed = 0;
  if (Math.abs(owed) >= 0.5) set_top(area.band.element.scrollTop - owed);
}

// What the engine drew and is not measured yet is measured
// (shelf_measures.js), and the layout takes the new measures; `keep` notes
// what is to stay in view in the layout before (`note`) and draws it in the
// layout after (`draw`). What that drew anew is measured in turn.
function measure_until_holds(keep) {
  for (let k = 0; k < MEASURE_ROUNDS; k++) {
    const view = { sized: area.sized, width: area.width, recs: area.band.recs, first: area.band.drawn.first };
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
    const { drawn } = area.band;
    const first = Math.max(before.first, drawn.first);
    if (first <= Math.min(before.last, drawn.last)) return { block: first, top: area.layout.tops[first] };
    const top = layout_top(height);
    return { place: place_in_layout(top), top };
  },
  draw: (kept) => {
    const now = kept.place ? place_top(area.sized, area.geo, area.layout, kept.place) : area.layout.tops[kept.block];
    area.shift += kept.top - now;
    draw_span(span_of(layout_top(height), height, DRAW_MARGIN));
  },
});

// Where the element of a place (its card, or its block's first element) is
// in the scrolled content, measured; null when it is not drawn or not laid
// out.
function node_top(place) {
  const node = drawn_node(area.band, place.block, place.card);
  const offset = node ? offset_in_view(area.band, node) : null;
  return offset === null ? null : offset + area.band.element.scrollTop;
}

// Shows the scroll position `top_of` gives in the layout, which the measures
// may move, with one write. A place seen in the view (`place.seen`: a card
// clicked, or what was at the top of the view before the view was drawn
// anew) is put back where it was in the view, measured: the rows above it in
// the band have the heights the engine gave them, not the pitch's.
function show(top_of, height, place = null) {
  const draw_at = () => {
    area.shift = 0;
    area.owed = 0;
    draw_span(span_of(top_of(), height, DRAW_MARGIN));
  };
  draw_at();
  measure_until_holds({ note: () => null, draw: draw_at });
  const top = top_of();
  const seen = place && place.seen !== undefined ? node_top(place) : null;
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
  const top = layout_top(size_of(area.band.element).height);
  area.shift = 0;
  draw(area.band.drawn);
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
  if (!area || !area.band.element.isConnected) return;
  const element = area.band.element;
  const { width, height } = size_of(element);
  const by_person = Math.abs(element.scrollTop - area.own_top) >= 1;
  const moved = Math.abs(element.scrollTop - area.seen_top) >= 1;
  area.seen_top = element.scrollTop;
  if (width !== area.width) {
    if (by_person && moved) area.place = place_in_layout(layout_top(height));
    reflow(width, height);
    return;
  }
  if (by_person) {
    area.own_top = -1;
    note_scroll();
  }
  const top = layout_top(height);
  if (by_person) area.place = place_in_layout(top);
  const need = window_for(span_of(top, height, NEED_MARGIN));
  if (window_covers(area.band.drawn, need)) return;
  if (!area.scrolling) {
    show_place(place_in_layout(top), height);
    return;
  }
  const before = area.band.drawn;
  draw_span(span_of(top, height, DRAW_MARGIN));
  measure_until_holds(keep_while_scrolling(height, before));
  pay_owed();
}

// End and Home go to the end and the top at once, with the end measured
// where it is drawn: the engine's smooth scroll would aim at the end as it
// was estimated when the key was pressed.
function on_key(event) {
  if (!area || area.band.element !== event.currentTarget || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
  if (event.key !== 'End' && event.key !== 'Home') return;
  event.preventDefault();
  cancel(area.rest_timer);
  area.rest_timer = null;
  area.scrolling = false;
  const { height } = size_of(area.band.element);
  show(event.key === 'Home' ? () => 0 : () => last_top(height), height);
  area.place = place_in_layout(layout_top(height));
}

// A click on a card or on a shelf's head makes it the place to keep, where
// it is in the view (`seen`): the book panel opening beside the area narrows
// it, and the card clicked stays where it was; a head clicked folds or
// unfolds its shelf, and stays under the pointer.
function note_click(event) {
  const target = event.target && event.target.closest ? event.target : null;
  if (!target || !area || area.band.element !== event.currentTarget) return;
  const card = target.closest('.card');
  const head = card ? null : target.closest('h2[data-shelf]');
  const at = (card && card_in_band(area.band, card)) || (head && head_in_band(area.band, head));
  if (!at) return;
  const { height } = size_of(area.band.element);
  const place = card_place(area.sized, area.geo, area.layout, at.block, at.card, layout_top(height));
  const seen = offset_in_view(area.band, card || drawn_node(area.band, at.block, null));
  area.place = seen === null ? place : { ...place, seen };
}

// The person's place, for a drawing of the same books to keep (draw_shelves):
// the card or head clicked while it is still the place, else the first card
// or head that reaches into the view, where it is in the view; the place in
// the layout when nothing is laid out. With it, where the blocks drawn stood
// in the view (`stood`): when the place is gone, the block that takes it
// stays where it stood (the head of the clicked card's shelf, folded). None
// when the area is at its top, which is the place then (a Continue listening
// shelf put in above shows).
export function shelves_place() {
  if (!area || !area.band.element.isConnected || area.band.element.scrollTop < 1) return null;
  const { height } = size_of(area.band.element);
  const top = layout_top(height);
  const stood = drawn_block_tops(area.band);
  let at = null;
  if (area.place && area.place.seen !== undefined) {
    const node = drawn_node(area.band, area.place.block, area.place.card);
    const seen = node ? offset_in_view(area.band, node) : null;
    if (seen !== null) at = { block: area.place.block, card: area.place.card, seen };
  }
  at = at || first_in_view(area.band);
  if (!at) return { blocks: area.blocks, place: place_in_layout(top), stood };
  const place = { ...card_place(area.sized, area.geo, area.layout, at.block, at.card, top), seen: at.seen };
  return { blocks: area.blocks, place, stood };
}

// Fills a fresh `.shelves` element with `blocks`: from its top, or where
// `kept` (shelves_place of the drawing before) shows the same card or head
// where it was in the view, or the nearest that remains.
export function draw_shelves(element, blocks, kept = null) {
  if (area && area.observer) area.observer.disconnect();
  if (area) cancel(area.rest_timer);
  area = {
    band: make_band(element), blocks, width: -1, geo: null, sized: [], layout: null, observer: null,
    // The geometry measured at the last drawing's width stays.
    measures: for_new_drawing(area && area.measures),
    place: kept ? carry_place(kept.blocks, kept.place, blocks, kept.stood) : null, own_top: 0, seen_top: 0,
    // While a scroll runs: how much more the spacer above holds than the
    // layout's height above the band, so that nothing in view moved; and
    // what it could not hold, owed to the scroll position until the step
    // ends.
    scrolling: false, shift: 0, owed: 0, scroll_events: 0, rest_timer: null,
  };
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
