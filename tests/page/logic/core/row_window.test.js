// The arithmetic of a long run of equal rows drawn only near the window: the
// items a span meets, the heights of the rows left out, an item's row and the
// row at a point, for a list (one item a row, no gap) and grids (several
// items a row, a gap after each row but the last).

import assert from 'node:assert/strict';
import { test } from 'node:test';

const {
  items_in_span, range_holds, row_start_at, row_top, rows_height, run_height, span_of,
} = await import('../../../../web/core/row_window.js');

const list = { cols: 1, pitch: 35, gap: 0 };
const grid = { cols: 4, pitch: 200, gap: 14 };

test('the span of a window: its height from the scroll position, and margins of window heights', () => {
  const rows = [
    // top, height, margin, from, to
    [0, 600, 0, 0, 600],
    [5000, 800, 1, 4200, 6600],
    [5000, 800, 0.25, 4800, 6000],
    [100, 800, 1, 0, 1700],  // never above the content's top
    [-300, 800, 0.25, 0, 700],  // a list that starts below the view's top
  ];
  for (const [top, height, margin, from, to] of rows) {
    assert.deepEqual(span_of(top, height, margin), { from, to }, `${top} ${height} ${margin}`);
  }
});

test('the items in a span in whole rows, and the heights of the rows left out', () => {
  const rows = [
    // count, rows, span, first, end, before, after
    // a list of 3000 rows: a span above its top, in its middle, at and past its end
    [3000, list, { from: -500, to: 700 }, 0, 20, 0, 2980 * 35],
    [3000, list, { from: 35 * 1500 + 10, to: 35 * 1510 }, 1500, 1510, 1500 * 35, 1490 * 35],
    [3000, list, { from: 35 * 2990, to: 10 ** 9 }, 2990, 3000, 2990 * 35, 0],
    [3000, list, { from: 10 ** 9, to: 10 ** 9 + 700 }, 3000, 3000, 3000 * 35, 0],
    [5, { cols: 1, pitch: 40, gap: 0 }, { from: -100, to: 700 }, 0, 5, 0, 0],
    // a grid of 1000 rows of 4: each spacer is one gap shorter than its rows
    [4000, grid, { from: 0, to: 700 }, 0, 16, 0, 996 * 200 - 14],
    [4000, grid, { from: 200 * 500 + 50, to: 200 * 503 }, 2000, 2012, 500 * 200 - 14, 497 * 200 - 14],
    [4000, grid, { from: 200 * 998, to: 10 ** 9 }, 3992, 4000, 998 * 200 - 14, 0],
    // a short last row: its cards are all there; a span below the grid puts
    // none in, and the rows above take the whole grid
    [4001, grid, { from: 200 * 1000 + 5, to: 10 ** 9 }, 4000, 4001, 1000 * 200 - 14, 0],
    [4001, grid, { from: 10 ** 9, to: 10 ** 9 }, 4001, 4001, 1001 * 200 - 14, 0],
    // a span above the grid's top ends in its first row
    [4001, grid, { from: -300, to: 20 }, 0, 4, 0, 1000 * 200 - 14],
    // nothing to draw
    [0, grid, { from: 0, to: 700 }, 0, 0, 0, 0],
  ];
  for (const [count, shape, span, first, end, before, after] of rows) {
    const drawn = items_in_span(count, shape, span);
    const what = `${count} by ${shape.cols}, ${JSON.stringify(span)}`;
    assert.deepEqual(drawn, { first, end, before, after }, what);
    // The spacers and the rows drawn, one gap between each two, add up to
    // the whole run: in a grid, a spacer is a row of its own.
    const parts = [before, rows_height(Math.ceil((end - first) / shape.cols), shape), after].filter((h) => h > 0);
    const height = parts.reduce((sum, h) => sum + h, 0) + Math.max(0, parts.length - 1) * shape.gap;
    assert.equal(height, run_height(count, shape), what);
  }
});

test("an item's row top, and the row at a point", () => {
  const rows = [
    // count, rows, item, its row's top
    [4001, grid, 0, 0],
    [4001, grid, 3, 0],
    [4001, grid, 2013, 503 * 200],
    [4001, grid, 4000, 1000 * 200],
    [3000, list, 1500, 1500 * 35],
  ];
  for (const [count, shape, item, top] of rows) {
    assert.equal(row_top(item, shape), top, `${item} by ${shape.cols}`);
    const row_start = item - (item % shape.cols);
    assert.equal(row_start_at(count, shape, top), row_start, `${top} by ${shape.cols}`);
    assert.equal(row_start_at(count, shape, top + shape.pitch - 1), row_start, `low in the row of ${item}`);
  }
  // Below the run, the last row.
  assert.equal(row_start_at(4001, grid, 10 ** 9), 4000);
  assert.equal(row_start_at(3000, list, 10 ** 9), 2999);
});

test('a range drawn holds a need inside it, not one beyond it', () => {
  const drawn = { first: 100, end: 200 };
  const rows = [
    [{ first: 120, end: 180 }, true],
    [{ first: 100, end: 200 }, true],
    [{ first: 90, end: 150 }, false],
    [{ first: 150, end: 210 }, false],
  ];
  for (const [needed, held] of rows) assert.equal(range_holds(drawn, needed), held, JSON.stringify(needed));
});
