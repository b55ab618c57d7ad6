// The rows of a long panel list that a span of the panel puts in, and the
// heights of the rows left out.

import assert from 'node:assert/strict';
import { test } from 'node:test';

const { rows_cover, rows_in_view } = await import('../../../../web/panel/list_window.js');

test('rows in view and the spacers of the rest', () => {
  const rows = [
    // count, row height, span, first, end
    [3000, 35, { from: -500, to: 700 }, 0, 20],
    [3000, 35, { from: 35 * 1500 + 10, to: 35 * 1510 }, 1500, 1510],
    [3000, 35, { from: 35 * 2990, to: 10 ** 9 }, 2990, 3000],
    [3000, 35, { from: 10 ** 9, to: 10 ** 9 + 700 }, 3000, 3000],
    [5, 40, { from: -100, to: 700 }, 0, 5],
  ];
  for (const [count, height, span, first, end] of rows) {
    const view = rows_in_view(count, height, span);
    assert.deepEqual(view, { first, end, before: first * height, after: (count - end) * height }, JSON.stringify(span));
  }
});

test('drawn rows cover a need inside them, not one beyond', () => {
  const drawn = { first: 100, end: 200 };
  assert.equal(rows_cover(drawn, { first: 120, end: 180 }), true);
  assert.equal(rows_cover(drawn, { first: 90, end: 150 }), false);
  assert.equal(rows_cover(drawn, { first: 150, end: 210 }), false);
  assert.equal(rows_cover(drawn, { first: 3000, end: 3000 }), true, 'nothing needed');
});
