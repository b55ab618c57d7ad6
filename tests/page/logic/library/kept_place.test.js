// A place in the shelves area carried to the blocks of the next drawing of
// the same books: the same block by its key and the same card by its id,
// wherever they now stand; what is gone gives way to the nearest that
// remains.

import assert from 'node:assert/strict';
import { test } from 'node:test';

const { FOLDED, GRID, whole_block } = await import('../../../../web/library/card_window.js');
const { carry_place } = await import('../../../../web/library/kept_place.js');

const shelf = (key, ids) => ({ kind: GRID, key, head: () => '', count: ids.length, ids, cards: () => [] });
const folded = (key) => ({ kind: FOLDED, key, head: () => '' });
const ids = (from, to) => Array.from({ length: to - from }, (_, k) => `b${from + k}`);

test('a place goes to the same card or head in the new blocks, or to the nearest that remains', () => {
  const old = [shelf('shelf:Books', ids(0, 10)), shelf('shelf:A', ids(10, 20)), shelf('shelf:B', ids(20, 30))];
  const at = (block, card) => ({ block, card, offset: 7, seen: 120 });
  const rows = [
    // name, the new blocks, the place in the old ones, the place it becomes
    ['the same blocks', old, at(1, 4), at(1, 4)],
    ['a shelf put in above', [whole_block('continue', 270, () => ''), ...old], at(1, 4), at(2, 4)],
    ['cards before it gone', [old[0], shelf('shelf:A', ids(13, 20)), old[2]], at(1, 4), at(1, 1)],
    ['the card gone: the one after it', [old[0], shelf('shelf:A', ['b11', 'b12', 'b13', 'b15', 'b16']), old[2]], at(1, 4),
      at(1, 3)],
    ['it and those after gone: the one before', [old[0], shelf('shelf:A', ids(10, 13)), old[2]], at(1, 4), at(1, 2)],
    ['the shelf folded: its head', [old[0], folded('shelf:A'), old[2]], at(1, 4), { ...at(1, null), offset: 0 }],
    ['a head stays a head', [old[0], folded('shelf:A'), old[2]], at(1, null), at(1, null)],
    ['the shelf gone: the head of the one after it', [old[0], old[2]], at(1, 4), { ...at(1, null), offset: 0 }],
    ['the last shelf gone: the head of the one before', [old[0], old[1]], at(2, 4), { ...at(1, null), offset: 0 }],
    // The loose books' shelf and a series named "Books" share a key.
    ['of two blocks of one key, the nearest', [old[0], old[1], shelf('shelf:Books', ids(40, 45)), old[2]],
      at(0, 4), at(0, 4)],
    ['nothing left', [], at(1, 4), null],
  ];
  for (const [name, blocks, place, want] of rows) assert.deepEqual(carry_place(old, place, blocks), want, name);
});
