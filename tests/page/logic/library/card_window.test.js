// The windowing rules of the library's shelves area as pure functions: the
// grid's columns and row pitch for a width (narrow and wide windows), the
// blocks' heights, and which blocks and card rows a scroll position puts in,
// with the heights of what is left out. (The row arithmetic itself:
// core/row_window.test.js.)

import assert from 'node:assert/strict';
import { test } from 'node:test';

const {
  FOLDED, GRID, SHELF, block_height, block_tops, card_place, estimated_pitch, geometry, grid_columns, outer_spacers, place_at,
  place_top, visible_window, whole_block, window_covers,
} = await import('../../../../web/library/card_window.js');
const { span_of } = await import('../../../../web/core/row_window.js');

test('columns and row pitch follow the grid of 132 px columns with 12 px gaps', () => {
  const rows = [
    // area width, columns, pitch: narrow windows (the whole width), then wide
    // ones (the window less the 400 px panel)
    [0, 1, 132 + 53 + 14],
    [300, 1, 268 + 53 + 14],
    [320, 2, 138 + 53 + 14],
    [390, 2, 173 + 53 + 14],
    [860, 5, 156 + 53 + 14],
    [1180 - 401, 5, 140 + 53 + 14],
    [1920 - 401, 10, 138 + 53 + 14],
  ];
  for (const [width, cols, pitch] of rows) {
    assert.equal(grid_columns(width), cols, `columns at ${width}`);
    assert.equal(estimated_pitch(width), pitch, `pitch at ${width}`);
  }
});

test('a measured layout wins over the estimate', () => {
  assert.deepEqual(geometry(779), { cols: 5, pitch: 207, head: SHELF.head });
  assert.deepEqual(geometry(779, { cols: 4, pitch: 230, head: 30 }), { cols: 4, pitch: 230, head: 30 });
});

const geo = { cols: 4, pitch: 200, head: 28 };
const shelf = (count, head = true) => ({ kind: GRID, key: `s${count}`, head, count });
const whole = (key, height) => whole_block(key, height, () => '');
const folded = (fields) => ({ kind: FOLDED, key: 'f', head: true, ...fields });

test('block heights: a whole block, a shelf by its rows, a folded shelf, a shelf measured whole', () => {
  const rows = [
    [whole('empty', 140), 140],
    [shelf(1), 10 + 28 + 186 + 4],
    [shelf(4), 10 + 28 + 186 + 4],
    [shelf(5), 10 + 28 + 386 + 4],
    [shelf(0), 10 + 28 + 4],
    [shelf(9, false), 10 + 586 + 4],
    [folded(), 10 + 28 + 4],
    [{ ...shelf(3), height: 251.5 }, 251.5],
    [folded({ height: 45 }), 45],
  ];
  for (const [block, height] of rows) assert.equal(block_height(block, geo), height, JSON.stringify(block));
  const { tops, end } = block_tops([shelf(4), shelf(5)], geo);
  assert.deepEqual(tops, [4, 4 + 228]);
  assert.equal(end, 4 + 228 + 428);
  // A shelf measured taller than its estimate moves those below it.
  assert.deepEqual(block_tops([{ ...shelf(4), height: 244 }, shelf(5)], geo).tops, [4, 4 + 244]);
});

test('one long shelf: the span meets the rows of its grid, below its head, with the row gap', () => {
  const rows = [
    // block, span in the area, first card, end card, height above, height below
    // 1000 rows; the grid starts at 4 + 10 + 28 = 42
    [shelf(4000), { from: 0, to: 700 }, 0, 16, 0, 996 * 200 - 14],
    [shelf(4000), { from: 42 + 200 * 500 + 50, to: 42 + 200 * 503 }, 2000, 2012, 500 * 200 - 14, 497 * 200 - 14],
    [shelf(4000), { from: 42 + 200 * 500 - 1, to: 42 + 200 * 503 }, 1996, 2012, 499 * 200 - 14, 497 * 200 - 14],
    [shelf(4001), { from: 42 + 200 * 1000 + 5, to: 10 ** 9 }, 4000, 4001, 1000 * 200 - 14, 0],
    // without a head the grid starts at 4 + 10
    [shelf(4000, false), { from: 14 + 200 * 500 - 1, to: 14 + 200 * 503 }, 1996, 2012, 499 * 200 - 14, 497 * 200 - 14],
  ];
  for (const [block, span, first, end, before, after] of rows) {
    const win = visible_window([block], geo, block_tops([block], geo), span);
    assert.deepEqual(win.cards, [{ first, end, before, after }], JSON.stringify(span));
  }
});

test('many shelves: only those in the span, with the height of the others above and below', () => {
  const blocks = [whole('continue', 270), ...Array.from({ length: 300 }, () => shelf(4))];
  const layout = block_tops(blocks, geo);  // shelves of 228 px from 4 + 270
  const rows = [
    [span_of(0, 600, 0), 0, 2],
    [span_of(274 + 228 * 100 + 5, 600, 0.5), 99, 104],
    [span_of(10 ** 9, 600, 0), 300, 300],
  ];
  for (const [span, first, last] of rows) {
    const win = visible_window(blocks, geo, layout, span);
    assert.equal(win.first, first, JSON.stringify(span));
    assert.equal(win.last, last, JSON.stringify(span));
    const { above, below } = outer_spacers(blocks, layout, win);
    const drawn = blocks.slice(first, last + 1).reduce((sum, b) => sum + block_height(b, geo), 0);
    assert.equal(above + drawn + below, layout.end - SHELF.area_top, 'the scroll height stays');
    assert.equal(above, layout.tops[first] - SHELF.area_top);
  }
  assert.deepEqual(visible_window([], geo, block_tops([], geo), span_of(0, 600, 0)), { first: 0, last: -1, cards: [] });
});

test('a drawn window covers a smaller need inside it, not one beyond it', () => {
  const blocks = [shelf(4000)];
  const layout = block_tops(blocks, geo);
  const drawn = visible_window(blocks, geo, layout, span_of(10000, 800, 1));
  const rows = [
    [span_of(10000, 800, 0.25), true],
    [span_of(10000 + 500, 800, 0.25), true],
    [span_of(10000 + 900, 800, 0.25), false],
    [span_of(10000 - 900, 800, 0.25), false],
  ];
  for (const [span, covered] of rows) {
    assert.equal(window_covers(drawn, visible_window(blocks, geo, layout, span)), covered, JSON.stringify(span));
  }
  assert.equal(window_covers(null, drawn), false);
});

test('a place found in one geometry is shown in another: the same card at the top, the same offset', () => {
  const blocks = [whole('continue', 270), shelf(4000), shelf(5)];
  const narrow = { cols: 3, pitch: 230, head: 28 };
  const at = (g) => block_tops(blocks, g);
  const rows = [
    // y in `geo`, place, y in `narrow`
    [100, { block: 0, card: null, offset: 96 }, 100],
    [4 + 270 + 20, { block: 1, card: null, offset: 20 }, 4 + 270 + 20],
    // row 500 of 4 columns starts with card 2000, row 666 of 3 columns
    [4 + 270 + 38 + 500 * 200 + 50, { block: 1, card: 2000, offset: 50 }, 4 + 270 + 38 + 666 * 230 + 50],
    // the last row of the long shelf
    [4 + 270 + 38 + 999 * 200 + 180, { block: 1, card: 3996, offset: 180 }, 4 + 270 + 38 + 1332 * 230 + 180],
  ];
  for (const [y, place, narrow_y] of rows) {
    assert.deepEqual(place_at(blocks, geo, at(geo), y), place, `at ${y}`);
    assert.equal(place_top(blocks, geo, at(geo), place), y, `back at ${y}`);
    assert.equal(place_top(blocks, narrow, at(narrow), place), narrow_y, `narrow, from ${y}`);
  }
  // An offset stays within its row when the row is shorter now.
  const short = { cols: 4, pitch: 150, head: 28 };
  assert.equal(place_top(blocks, short, at(short), { block: 1, card: 8, offset: 199 }), 4 + 270 + 38 + 2 * 150 + 149);
  // A card below the top keeps its distance from it (negative offset).
  const clicked = card_place(blocks, geo, at(geo), 1, 2013, 4 + 270 + 38 + 500 * 200 + 50);
  assert.deepEqual(clicked, { block: 1, card: 2013, offset: 50 - 3 * 200 });
  assert.equal(place_top(blocks, narrow, at(narrow), clicked), 4 + 270 + 38 + 671 * 230 + 50 - 600);
  assert.equal(place_at([], geo, at(geo), 0), null);
  assert.equal(place_top([], geo, at(geo), null), 0);
  // A shelf of one row measured taller than the pitch (titles of two lines):
  // a place in its lower part, below the pitch, is found and shown again
  // where it is, in the same layout.
  const tall = [shelf(5), { ...shelf(3), height: 10 + 28 + 200 + 16 + 4 }, shelf(5)];
  const tall_at = block_tops(tall, geo);
  for (const y of [tall_at.tops[1] + 10 + 28 + 199, tall_at.tops[1] + 10 + 28 + 210, tall_at.tops[2] - 1]) {
    assert.equal(place_top(tall, geo, tall_at, place_at(tall, geo, tall_at, y)), y, `in the tall shelf at ${y}`);
  }
});
