// What the engine laid out in the shelves area, read from the elements drawn,
// so that the layout worked out for the blocks (card_window.js) is the
// engine's wherever it has been seen: the grids' geometry (columns, row
// pitch, a head's height) and the height of each block drawn whole. A
// measure forces a layout, so each thing is measured once: what was measured
// comes back as the measures the caller holds.

import { GRID, SHELF, geometry, grid_columns } from './card_window.js';

// The measures at one width: `geo`, the geometry measured there (null until
// a measure of it succeeds), kept across drawings (measured again on whatever
// rows happen to be drawn, the pitch would move the places); `heights`, block
// index -> height, for the blocks of one drawing measured drawn whole. A new
// drawing's blocks are measured afresh: a shelf's cards can change under its
// key. The shelves area holds its measures; nothing here keeps any.
export const no_measures = (width) => ({ width, geo: null, heights: new Map() });

// The measures at `width`: those held when they are for it, else none.
export const measures_at = (measures, width) => (measures && measures.width === width ? measures : no_measures(width));

// What a new drawing starts from: the geometry of the last one, no heights.
export const for_new_drawing = (measures) => (measures ? { ...measures, heights: new Map() } : no_measures(-1));

// The geometry: measured where it was, else estimated.
export const geometry_for = (measures) => geometry(measures.width, measures.geo || {});

// The blocks of a drawing with the heights measured for those drawn whole,
// which stand for their estimates.
export const sized_blocks = (blocks, measures) =>
  blocks.map((b, i) => (measures.heights.has(i) ? { ...b, height: measures.heights.get(i) } : b));

// Whether a drawn record holds its whole block: a whole block's elements, a
// folded shelf's head, or a grid with every card.
const drawn_whole = (rec, block) =>
  rec.nodes.length > 0 && (block.kind !== GRID || (rec.first === 0 && rec.end === block.count));

// The height the engine gave a block's elements, from the first one's top
// to the last one's bottom.
const nodes_height = (nodes) => nodes.at(-1).getBoundingClientRect().bottom - nodes[0].getBoundingClientRect().top;

// The columns, the row pitch and the head of the grid with the most drawn
// rows (a grid of one row gives its row's height), or null when no grid is
// drawn with cards. Cards whose titles take one line or two make rows of two
// heights, so the pitch is the mean over the rows drawn.
function read_geometry(view) {
  let best = null;
  let one_row = null;
  let head_height = 0;
  for (const rec of view.recs) {
    if (!rec.grid) continue;
    const head = rec.nodes[0].querySelector(':scope > h2[data-shelf]');
    if (head && !head_height) head_height = head.getBoundingClientRect().height + SHELF.head_margin;
    const cards = [...rec.grid.children].filter((c) => c.classList.contains('card'));
    if (!cards.length) continue;
    const top = cards[0].getBoundingClientRect().top;
    let cols = 0;
    while (cols < cards.length && Math.abs(cards[cols].getBoundingClientRect().top - top) < 1) cols += 1;
    const rows = Math.floor(cards.length / cols);
    if (cols < cards.length && rows >= 2) {
      const pitch = (cards[(rows - 1) * cols].getBoundingClientRect().top - top) / (rows - 1);
      if (pitch > 0 && (!best || rows > best.rows)) best = { cols, rows, pitch };
    } else if (!one_row) {
      const height = cards[0].getBoundingClientRect().height;
      if (height > 0) one_row = { cols: cols < cards.length ? cols : grid_columns(view.width), pitch: height + SHELF.row_gap };
    }
  }
  const found = best || one_row;
  // Kept to the engine's fractions of a pixel: a rounded pitch would be off
  // by thousands of rows' worth of fractions at the end of a long grid.
  return found && { cols: found.cols, pitch: found.pitch, head: head_height > SHELF.head_margin ? head_height : 0 };
}

// Measures what is drawn and not measured yet: the geometry, until a measure
// of it succeeds at this width, and each block drawn whole, whose height then
// stands for its estimate, so that when it leaves the band the spacer for it
// is that height and the cards in view do not move (shelves of one row whose
// titles take two lines are taller than the rows the pitch was measured on).
// `view`: the drawing's `sized` blocks at `width`, and the drawn records
// `recs` from block `first`. Gives the measures with what was newly measured,
// or null when nothing was: the layout is then the engine's as far as drawn.
export function measure_drawn(view, measures) {
  const geo = measures.geo || read_geometry(view);
  let heights = null;
  view.recs.forEach((rec, k) => {
    const index = view.first + k;
    if (measures.heights.has(index) || !drawn_whole(rec, view.sized[index])) return;
    const height = nodes_height(rec.nodes);
    if (height <= 0) return;
    if (!heights) heights = new Map(measures.heights);
    heights.set(index, height);
  });
  if (geo === measures.geo && !heights) return null;
  return { width: measures.width, geo, heights: heights || measures.heights };
}
