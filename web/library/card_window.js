// Which parts of the shelves area are put into the document: the geometry of
// the style sheet's shelves and grids (library.css, cards.css) and, for a
// scroll position and window size, the blocks and card rows in or near the
// window. Everything else stands as spacers of the height it would take, so
// the scroll height stays right. Pure functions; the arithmetic of rows is
// row_window.js's.

import { items_in_span, range_holds, row_start_at, row_top, run_height } from '../core/row_window.js';

// The style sheet's figures, in CSS pixels.
const HEAD_MARGIN = 8;  // .shelf h2 margin below
export const SHELF = {
  area_top: 4,      // .shelves padding-top
  area_bottom: 90,  // .shelves padding-bottom (the safe area below is none on a desktop)
  pad_x: 16,        // .shelf padding left and right
  pad_top: 10,
  pad_bottom: 4,
  head_margin: HEAD_MARGIN,
  head: 20 + HEAD_MARGIN,  // an h2 of one line with its margin
  min_card: 132,    // .grid minmax(132px, 1fr)
  col_gap: 12,
  row_gap: 14,
  text_lines: 53,   // .t (two lines at most) and .a below the cover, with its margin
};

// The grid's columns for the width of the shelves area, as auto-fill lays
// them out: as many 132 px columns with their gaps as fit, at least one.
export function grid_columns(area_width) {
  const inner = Math.max(0, area_width - 2 * SHELF.pad_x);
  return Math.max(1, Math.floor((inner + SHELF.col_gap) / (SHELF.min_card + SHELF.col_gap)));
}

// The estimated distance from one card row's top to the next: the square
// cover as wide as the column, the text lines and the row gap.
export function estimated_pitch(area_width) {
  const cols = grid_columns(area_width);
  const inner = Math.max(0, area_width - 2 * SHELF.pad_x);
  const card_width = Math.max(SHELF.min_card, (inner - (cols - 1) * SHELF.col_gap) / cols);
  return Math.round(card_width + SHELF.text_lines + SHELF.row_gap);
}

export function geometry(area_width, measured = {}) {
  return {
    cols: measured.cols || grid_columns(area_width),
    pitch: measured.pitch || estimated_pitch(area_width),
    head: measured.head || SHELF.head,
  };
}

// The rows of a grid in the geometry: the row gap is part of the pitch.
const rows_of = (geo) => ({ cols: geo.cols, pitch: geo.pitch, gap: SHELF.row_gap });

// A block is one child of the shelves area, of one of three kinds:
// - WHOLE { key, height, markup }: drawn whole (an empty text, the Continue
//   listening row), estimated at `height` until measured;
// - GRID { key, head, count, cards }: a shelf whose grid of `count` cards is
//   windowed by rows (`head` null: no h2);
// - FOLDED { key, head }: a shelf's head without its grid.
// A block the engine measured drawn whole has its `height`, which then
// stands for the estimate.
export const WHOLE = 'whole';
export const GRID = 'grid';
export const FOLDED = 'folded';

export const whole_block = (key, height, markup) => ({ kind: WHOLE, key, height, markup });

export function block_height(block, geo) {
  if (block.height !== undefined) return block.height;
  const head = block.head ? geo.head : 0;
  const grid = block.kind === GRID ? run_height(block.count, rows_of(geo)) : 0;
  return SHELF.pad_top + head + grid + SHELF.pad_bottom;
}

// The top of each block in the shelves area's scrolled content, and the end.
export function block_tops(blocks, geo) {
  const tops = new Array(blocks.length);
  let y = SHELF.area_top;
  for (let i = 0; i < blocks.length; i++) {
    tops[i] = y;
    y += block_height(blocks[i], geo);
  }
  return { tops, end: y };
}

// Where the grid of a windowed block starts, for the block's top.
const grid_top_of = (block, top, geo) => top + SHELF.pad_top + (block.head ? geo.head : 0);

// The first index whose top is above or at y (binary search of sorted tops).
function block_at(tops, y) {
  let lo = 0;
  let hi = tops.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (tops[mid] <= y) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// What to put in for a span: the first and last block (inclusive) and, per
// windowed block in between, the cards [first, end) of its grid, whole rows,
// with the heights of the rows left out above and below
// (row_window.js: items_in_span). A grid whose height was measured drawn
// whole is put in whole again: its rows left out would stand as spacers of
// the pitch's height, not of the height the engine gave them, and the cards
// below would move by the difference (a shelf of one row whose titles take
// two lines, at the band's top edge, shrinks by a line).
export function visible_window(blocks, geo, layout, span) {
  if (!blocks.length) return { first: 0, last: -1, cards: [] };
  const { tops } = layout;
  const first = block_at(tops, span.from);
  const last = block_at(tops, span.to);
  const rows = rows_of(geo);
  const cards = [];
  for (let i = first; i <= last; i++) {
    const block = blocks[i];
    if (block.kind !== GRID) {
      cards.push(null);
      continue;
    }
    if (block.height !== undefined) {
      cards.push({ first: 0, end: block.count, before: 0, after: 0 });
      continue;
    }
    const grid_top = grid_top_of(block, tops[i], geo);
    cards.push(items_in_span(block.count, rows, { from: span.from - grid_top, to: span.to - grid_top }));
  }
  return { first, last, cards };
}

// The heights of the blocks left out above the first and below the last.
export function outer_spacers(blocks, layout, win) {
  if (win.last < win.first) return { above: 0, below: 0 };
  const above = layout.tops[win.first] - SHELF.area_top;
  const next = win.last + 1 < blocks.length ? layout.tops[win.last + 1] : layout.end;
  return { above, below: layout.end - next };
}

// Whether a window already drawn covers every card a smaller one needs.
export function window_covers(drawn, needed) {
  if (!drawn || drawn.first > needed.first || drawn.last < needed.last) return false;
  for (let i = needed.first; i <= needed.last; i++) {
    const have = drawn.cards[i - drawn.first];
    const want = needed.cards[i - needed.first];
    if (!want) continue;
    if (!have || !range_holds(have, want)) return false;
  }
  return true;
}

// A place in the content that outlives a change of geometry (a new width, a
// measured pitch): a block, a card of its grid (null: the block itself), and
// `offset`, how far the scroll position lies below the top of that card's row
// (or of the block).
export function card_place(blocks, geo, layout, index, card, y) {
  const block = blocks[index];
  const top = layout.tops[index];
  if (card === null) return { block: index, card: null, offset: y - top };
  return { block: index, card, offset: y - (grid_top_of(block, top, geo) + row_top(card, rows_of(geo))) };
}

// The place at scroll position y: the card that starts the row there, or the
// block when y is above its grid or it has none.
export function place_at(blocks, geo, layout, y) {
  if (!blocks.length) return null;
  const index = block_at(layout.tops, y);
  const block = blocks[index];
  const grid_top = grid_top_of(block, layout.tops[index], geo);
  if (block.kind !== GRID || !block.count || y < grid_top) return card_place(blocks, geo, layout, index, null, y);
  return card_place(blocks, geo, layout, index, row_start_at(block.count, rows_of(geo), y - grid_top), y);
}

// The scroll position that shows a place as it was, in another geometry. An
// offset below a row's top stays within the row, which may now be shorter.
export function place_top(blocks, geo, layout, place) {
  if (!place || !blocks.length) return 0;
  const index = Math.min(place.block, blocks.length - 1);
  const block = blocks[index];
  const top = layout.tops[index];
  if (place.card === null || block.kind !== GRID || !block.count) return top + Math.min(place.offset, block_height(block, geo) - 1);
  const card = Math.min(place.card, block.count - 1);
  const row_start = grid_top_of(block, top, geo) + row_top(card, rows_of(geo));
  // Below the last row the rest of the block is the row's too: a measured
  // shelf whose titles take two lines reaches further than the pitch.
  const last_row = Math.floor(card / geo.cols) === Math.floor((block.count - 1) / geo.cols);
  const room = last_row ? Math.max(geo.pitch, top + block_height(block, geo) - row_start) : geo.pitch;
  return row_start + Math.min(place.offset, room - 1);
}
