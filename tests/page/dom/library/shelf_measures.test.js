// What the shelves area reads of the engine's layout: the grid's columns, its
// mean row pitch, the one-row fallback, the head's height, and the heights of
// blocks drawn whole, given back as new measures. jsdom lays nothing out, so
// the cards' boxes are stubbed: each card's top and height by its row.

import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { test } from 'node:test';

import { GRID, SHELF, grid_columns } from '../../../../web/library/card_window.js';
import { geometry_for, measure_drawn, no_measures } from '../../../../web/library/shelf_measures.js';

const { JSDOM } = createRequire(import.meta.url)('jsdom');

const WIDTH = 1180;

// One shelf in a document: a head (when `head` is a height) and a grid of
// `count` cards, `cols` to a row, whose rows are `heights` tall (the last one
// repeating) with the row gap between them. Gives the record the shelves area
// keeps for a drawn grid, with every card in it.
function shelf(document, { count, cols, heights, head = null, y = 0 }) {
  const box = (top, height) => () => ({ top, bottom: top + height, height, left: 0, right: 0, width: 0 });
  const element = document.createElement('div');
  element.className = 'shelf';
  if (head !== null) {
    const h2 = document.createElement('h2');
    h2.setAttribute('data-shelf', 'Saga');
    h2.getBoundingClientRect = box(y, head);
    element.append(h2);
  }
  const grid = document.createElement('div');
  grid.className = 'grid';
  let top = y + (head === null ? 0 : head + SHELF.head_margin);
  let bottom = top;
  for (let i = 0; i < count; i++) {
    const row = Math.floor(i / cols);
    const height = heights[Math.min(row, heights.length - 1)];
    const card = document.createElement('div');
    card.className = 'card';
    card.getBoundingClientRect = box(top, height);
    grid.append(card);
    bottom = top + height;
    if (i % cols === cols - 1) top += height + SHELF.row_gap;
  }
  element.append(grid);
  element.getBoundingClientRect = box(y, bottom - y + SHELF.pad_bottom);
  document.body.append(element);
  return { nodes: [element], grid, first: 0, end: count };
}

const block = (count) => ({ kind: GRID, key: `s${count}`, head: () => '', count });

// The measures read from the shelves `specs`, drawn from block 0.
function read(specs) {
  const { document } = new JSDOM('<!doctype html><body></body>').window;
  const recs = specs.map((spec) => shelf(document, spec));
  const view = { sized: specs.map((spec) => block(spec.count)), width: WIDTH, recs, first: 0 };
  return { view, measures: measure_drawn(view, no_measures(WIDTH)) };
}

test('the geometry read from the cards drawn: columns, the mean pitch, the one-row fallback and the head', () => {
  const cols = grid_columns(WIDTH);
  const rows = [
    // name, shelves drawn, columns, pitch, head
    ['rows of one height', [{ count: 3 * 8, cols: 8, heights: [186], head: 22 }], 8, 200, 30],
    // titles of one line and of two: the mean over the rows drawn
    ['rows of two heights', [{ count: 3 * 8, cols: 8, heights: [186, 202, 186], head: 22 }], 8, (200 + 216) / 2, 30],
    // a last row not full counts for the columns, not for the pitch
    ['a last row not full', [{ count: 2 * 6 + 2, cols: 6, heights: [186, 202], head: 21.5 }], 6, 200, 29.5],
    // the grid with the most rows gives the pitch
    ['the most rows win', [
      { count: 2 * 8, cols: 8, heights: [250], head: 22 },
      { count: 4 * 8, cols: 8, heights: [186], head: 22, y: 1000 },
    ], 8, 200, 30],
    // one row of fewer cards than columns: the columns the width gives, and
    // the row's height with the gap
    ['one short row', [{ count: 3, cols: 8, heights: [202], head: 22 }], cols, 216, 30],
    // one full row and a card below it: the row's columns
    ['one row and a card', [{ count: 9, cols: 8, heights: [186], head: 22 }], 8, 200, 30],
    // no head with a shelf name (a group page's head): the head is estimated
    ['no shelf head', [{ count: 3 * 8, cols: 8, heights: [186] }], 8, 200, SHELF.head],
  ];
  for (const [name, specs, want_cols, pitch, head] of rows) {
    const { measures } = read(specs);
    assert.ok(measures && measures.geo, name);
    const geo = geometry_for(measures);
    assert.equal(geo.cols, want_cols, `${name}: columns`);
    assert.ok(Math.abs(geo.pitch - pitch) < 1e-9, `${name}: pitch ${geo.pitch}, not ${pitch}`);
    assert.ok(Math.abs(geo.head - head) < 1e-9, `${name}: head ${geo.head}, not ${head}`);
  }
});

test('what is measured comes back as new measures; the ones given stay as they were', () => {
  const { view, measures } = read([{ count: 3 * 8, cols: 8, heights: [186], head: 22 }, { count: 3, cols: 8, heights: [202], head: 22, y: 700 }]);
  const given = no_measures(WIDTH);
  const again = measure_drawn(view, given);
  assert.deepEqual(given, no_measures(WIDTH), 'the measures given are not changed');
  assert.deepEqual([...again.heights.keys()], [0, 1], 'each shelf drawn whole is measured');
  assert.equal(again.heights.get(1), 22 + SHELF.head_margin + 202 + SHELF.pad_bottom);
  // Measured already: nothing new, so no new measures.
  assert.equal(measure_drawn(view, measures), null);
  // No card drawn, nothing whole: nothing measured.
  const { document } = new JSDOM('<!doctype html><body></body>').window;
  const empty = shelf(document, { count: 0, cols: 8, heights: [186] });
  assert.equal(measure_drawn({ sized: [block(40)], width: WIDTH, recs: [{ ...empty, end: 0 }], first: 0 }, no_measures(WIDTH)), null);
});
