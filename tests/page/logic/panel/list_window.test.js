// The rows of a long panel list that a span of the panel puts in, and the
// heights of the rows left out. (The row arithmetic itself:
// core/row_window.test.js.)

import assert from 'node:assert/strict';
import { test } from 'node:test';

const { list_span, rows_cover, rows_in_view } = await import('../../../../web/panel/list_window.js');

test('the span of a list: the part in view with its margins, no further down than its end', () => {
  const rows = [
    // scrolled past the list's top, view height, list length, margin, from, to
    [35 * 2000, 780, 3000 * 35, 1, 35 * 2000 - 780, 35 * 2000 + 2 * 780],
    [10 ** 7, 780, 3000 * 35, 0.25, 3000 * 35 - 780 - 195, 3000 * 35 + 195],
    // the list starts 300 px down the view: only what is in view counts
    [-300, 780, 3000 * 35, 1, 0, -300 + 2 * 780],
  ];
  for (const [scrolled, height, length, margin, from, to] of rows) {
    assert.deepEqual(list_span(scrolled, height, length, margin), { from, to }, `${scrolled}`);
  }
});

test('list rows follow each other with no gap: the spacers are whole rows', () => {
  const rows = [
    // count, row height, span, first, end
    [3000, 35, { from: 35 * 1500 + 10, to: 35 * 1510 }, 1500, 1510],
    [3000, 35.5, { from: 0, to: 700 }, 0, 20],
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
