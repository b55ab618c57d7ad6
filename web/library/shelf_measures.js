// What the engine laid out in the shelves area, read from the elements drawn,
// so that the layout worked out for the blocks (card_window.js) is the
// engine's wherever it has been seen: the grids' geometry (columns, row
// pitch, a head's height) and the height of each block drawn whole. A
// measure forces a layout, so each thing is measured once and kept in one
// cache.

import { GRID, SHELF, block_height, geometry, grid_columns } from './card_window.js';

// The one cache, for one width: `geo`, the geometry measured there, kept
// across drawings (measured again on whatever rows happen to be drawn, the
// pitch would move the places); `heights`, block index -> height, for the
// blocks of one drawing (`blocks`) measured drawn whole. A new drawing's
// blocks are measured afresh: a shelf's cards can change under its key.
let cache = { width: -1, geo: null, blocks: null, heights: new Map() };

function cache_for(width, blocks) {
  if (cache.width !== width) cache = { width, geo: null, blocks, heights: new Map() };
  else if (cache.blocks !== blocks) cache = { ...cache, blocks, heights: new Map() };
  return cache;
}

// The geometry at `width`: measured when it was, else estimated.
export const geometry_for = (width) => geometry(width, cache.width === width && cache.geo ? cache.geo : {});

// The blocks of a drawing with the heights measured for those drawn whole,
// which stand for their estimates.
export function sized_blocks(blocks, width) {
  const { heights } = cache_for(width, blocks);
  return blocks.map((b, i) => (heights.has(i) ? { ...b, height: heights.get(i) } : b));
}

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
// `view`: the drawing's `blocks`, their `sized` form laid out in `geo` at
// `width`, and the drawn records `recs` from block `first`. Whether the
// layout worked out from them differs from what was measured.
export function measure_drawn(view) {
  const c = cache_for(view.width, view.blocks);
  let changed = false;
  if (!c.geo) {
    c.geo = read_geometry(view);
    const next = geometry_for(view.width);
    changed = next.cols !== view.geo.cols || Math.abs(next.pitch - view.geo.pitch) > 0.01 ||
      Math.abs(next.head - view.geo.head) > 0.01;
  }
  view.recs.forEach((rec, k) => {
    const index = view.first + k;
    const block = view.sized[index];
    if (c.heights.has(index) || !drawn_whole(rec, block)) return;
    const height = nodes_height(rec.nodes);
    if (height <= 0) return;
    c.heights.set(index, height);
    if (Math.abs(height - block_height(block, view.geo)) > 0.01) changed = true;
  });
  return changed;
}
